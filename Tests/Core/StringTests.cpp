#include "CoreMinimal.h"
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
	std::string Utf8(const FString& S) { return TCHAR_TO_UTF8(*S); }
}

TEST(FStringTest, CaseRulesOfComparisonAndSearch)
{
	const FString Text(TEXT("Hello World"));
	EXPECT_TRUE(Text == TEXT("hello world"));                     // == ignores case
	EXPECT_FALSE(Text.Equals(TEXT("hello world")));                // Equals is case-sensitive by default
	EXPECT_TRUE(Text.Equals(TEXT("hello world"), ESearchCase::IgnoreCase));
	EXPECT_NE(Text.Compare(TEXT("hello world")), 0);
	EXPECT_EQ(Text.Find(TEXT("WORLD")), 6);                        // Find ignores case by default
	EXPECT_EQ(Text.Find(TEXT("WORLD"), ESearchCase::CaseSensitive), INDEX_NONE);
	EXPECT_TRUE(Text.StartsWith(TEXT("hello")));
	EXPECT_FALSE(Text.StartsWith(TEXT("hello"), ESearchCase::CaseSensitive));
	EXPECT_TRUE(Text.EndsWith(TEXT("WORLD")));
	EXPECT_TRUE(Text.Contains(TEXT("o w")));
	EXPECT_TRUE(FString(TEXT("abc")) < FString(TEXT("ABD")));
	// Folding is ASCII only: other code units compare by value.
	EXPECT_FALSE(FString(TEXT("ÄBC")) == TEXT("äbc"));
	EXPECT_EQ(GetTypeHash(FString(TEXT("Key"))), GetTypeHash(FString(TEXT("KEY"))));
}

TEST(FStringTest, FindFromEndAndStartPosition)
{
	const FString Text(TEXT("a.b.c"));
	EXPECT_EQ(Text.Find(TEXT("."), ESearchCase::CaseSensitive, ESearchDir::FromEnd), 3);
	EXPECT_EQ(Text.Find(TEXT("."), ESearchCase::CaseSensitive, ESearchDir::FromStart, 2), 3);
	EXPECT_EQ(Text.Find(TEXT("."), ESearchCase::CaseSensitive, ESearchDir::FromEnd, 3), 1);
	EXPECT_EQ(Text.Find(TEXT("")), INDEX_NONE);
	FString Left, Right;
	ASSERT_TRUE(Text.Split(TEXT("."), &Left, &Right, ESearchCase::CaseSensitive, ESearchDir::FromEnd));
	EXPECT_EQ(Utf8(Left), "a.b");
	EXPECT_EQ(Utf8(Right), "c");
	EXPECT_FALSE(Text.Split(TEXT("/"), &Left, &Right));
}

TEST(FStringTest, SlicingClampsAndCountsCodeUnits)
{
	const FString Text(TEXT("abcdef"));
	EXPECT_EQ(Utf8(Text.Left(2)), "ab");
	EXPECT_EQ(Utf8(Text.Left(99)), "abcdef");
	EXPECT_EQ(Utf8(Text.Left(-1)), "");
	EXPECT_EQ(Utf8(Text.Right(2)), "ef");
	EXPECT_EQ(Utf8(Text.RightChop(4)), "ef");
	EXPECT_EQ(Utf8(Text.LeftChop(4)), "ab");
	EXPECT_EQ(Utf8(Text.Mid(2, 2)), "cd");
	EXPECT_EQ(Utf8(Text.Mid(-2, 4)), "ab");
	EXPECT_EQ(Utf8(Text.Mid(10)), "");
	const FString Emoji(TEXT("x\U0001F600"));
	EXPECT_EQ(Emoji.Len(), 3); // a surrogate pair is two code units
	EXPECT_EQ(Utf8(Emoji.Left(2)), "x?"); // a cut pair converts to '?'
}

TEST(FStringTest, ReplaceTrimAndCase)
{
	EXPECT_EQ(Utf8(FString(TEXT("aXbxc")).Replace(TEXT("x"), TEXT("--"))), "a--b--c");
	EXPECT_EQ(Utf8(FString(TEXT("aXbxc")).Replace(TEXT("x"), TEXT("-"), ESearchCase::CaseSensitive)), "aXb-c");
	EXPECT_EQ(Utf8(FString(TEXT("aaa")).Replace(TEXT("aa"), TEXT("b"))), "ba"); // non-overlapping, left to right
	EXPECT_EQ(Utf8(FString(TEXT("abc")).Replace(TEXT(""), TEXT("x"))), "abc");
	EXPECT_EQ(Utf8(FString(TEXT("xAX")).Replace(TEXT("X"), TEXT(""))), "A"); // at both ends, first unit folded
	EXPECT_EQ(Utf8(FString(TEXT("ab")).Replace(TEXT("abc"), TEXT("x"))), "ab");
	FString Inline(TEXT("one two two"));
	EXPECT_EQ(Inline.ReplaceInline(TEXT("two"), TEXT("2")), 2);
	EXPECT_EQ(Utf8(Inline), "one 2 2");

	// Whitespace includes the Unicode spaces, not only ASCII.
	const FString Padded(TEXT("\u3000\t a b \u00A0\u2028"));
	EXPECT_EQ(Utf8(Padded.TrimStartAndEnd()), "a b");
	EXPECT_EQ(Utf8(Padded.TrimStart()), "a b \u00A0\u2028");
	EXPECT_TRUE(FChar::IsWhitespace(0x200A));
	EXPECT_FALSE(FChar::IsWhitespace(0x200B));

	EXPECT_EQ(Utf8(FString(TEXT("Größe")).ToUpper()), "GRÖßE"); // per code point: ß has no simple upper case
	EXPECT_EQ(FString(TEXT("Größe")).ToUpper().Len(), 5); // simple mapping keeps the length
	EXPECT_EQ(Utf8(FString(TEXT("ÄbC")).ToLower()), "äbc");
	EXPECT_TRUE(FChar::IsAlpha(TEXT('ö')));
	EXPECT_TRUE(FChar::IsAlpha(TEXT('ß')));
	EXPECT_FALSE(FChar::IsDigit(TEXT('٣'))); // digits are ASCII only
	bool bRemoved = false;
	EXPECT_EQ(Utf8(FString(TEXT("\"q\"")).TrimQuotes(&bRemoved)), "q");
	EXPECT_TRUE(bRemoved);
}

TEST(FStringTest, ParseIntoArray)
{
	struct FCase { const TCHAR* Source; const TCHAR* Delim; bool bCull; std::vector<std::string> Expected; };
	const FCase Cases[] = {
		{ TEXT("a,b,,c"), TEXT(","), true, { "a", "b", "c" } },
		{ TEXT("a,b,,c"), TEXT(","), false, { "a", "b", "", "c" } },
		{ TEXT("a,"), TEXT(","), false, { "a", "" } },
		{ TEXT(""), TEXT(","), false, {} },
		{ TEXT("aXbxc"), TEXT("x"), true, { "aXb", "c" } }, // delimiter matches case-sensitively
		{ TEXT("a::b"), TEXT("::"), true, { "a", "b" } },
	};
	for (const FCase& Case : Cases)
	{
		TArray<FString> Parts;
		FString(Case.Source).ParseIntoArray(Parts, Case.Delim, Case.bCull);
		std::vector<std::string> Got;
		for (const FString& P : Parts) { Got.push_back(Utf8(P)); }
		EXPECT_EQ(Got, Case.Expected) << Utf8(Case.Source);
	}

	TArray<FString> Lines;
	FString(TEXT("a\r\nb\rc\n\nd")).ParseIntoArrayLines(Lines, false);
	std::vector<std::string> Got;
	for (const FString& L : Lines) { Got.push_back(Utf8(L)); }
	EXPECT_EQ(Got, (std::vector<std::string>{ "a", "b", "c", "", "d" }));
	FString(TEXT("a\r\n\r\nb")).ParseIntoArrayLines(Lines);
	EXPECT_EQ(Lines.Num(), 2);
}

TEST(FStringTest, Printf)
{
	struct FCase { FString Got; const char* Expected; };
	const TCHAR* Name = TEXT("Node");
	const FCase Cases[] = {
		{ FString::Printf(TEXT("%d|%i|%u"), -5, 7, 3u), "-5|7|3" },
		{ FString::Printf(TEXT("%5d|%-5d|%05d"), 42, 42, 42), "   42|42   |00042" },
		{ FString::Printf(TEXT("%x|%X|%08X"), 255, 255, 0xBEEFu), "ff|FF|0000BEEF" },
		{ FString::Printf(TEXT("%lld|%llu"), (int64)-9000000000LL, (uint64)18000000000ULL), "-9000000000|18000000000" },
		{ FString::Printf(TEXT("%f|%.2f|%.0f"), 1.5, 2.345, 2.5), "1.500000|2.35|2" },
		{ FString::Printf(TEXT("%g|%e"), 0.0001, 12345.678), "0.0001|1.234568e+04" },
		{ FString::Printf(TEXT("%s|%10s|%-6s|%.2s"), Name, Name, Name, Name), "Node|      Node|Node  |No" },
		{ FString::Printf(TEXT("%c%c"), TEXT('o'), TEXT('k')), "ok" },
		{ FString::Printf(TEXT("100%%")), "100%" },
		{ FString::Printf(TEXT("%s"), TEXT("héllo ✓")), "héllo ✓" },
		{ FString::Printf(TEXT("%*d"), 4, 7), "   7" },
		{ FString::Printf(TEXT("%d"), -2147483647 - 1), "-2147483648" },
	};
	for (const FCase& Case : Cases) { EXPECT_EQ(Utf8(Case.Got), Case.Expected); }
}

TEST(FStringTest, Utf8RoundTripsAndInvalidInput)
{
	const FString Mixed(TEXT("aé✓\U0001F600"));
	const FTCHARToUTF8 Converted(*Mixed);
	EXPECT_EQ(std::string(Converted.Get(), Converted.Length()), "aé✓\U0001F600");
	EXPECT_TRUE(FString(FUTF8ToTCHAR(Converted.Get()).Get()).Equals(Mixed));

	struct FCase { std::string Bytes; const char* Expected; };
	const FCase Invalid[] = {
		{ "ab\xC3", "ab?" },             // cut two-byte sequence at the end
		{ "\xE2\x9C", "?" },             // cut three-byte sequence
		{ "a\xFFz", "a?z" },             // byte that never starts a sequence
		{ "\xC0\xAF", "??" },            // overlong encoding
		{ "\xED\xA0\x80", "???" },       // encoded surrogate
	};
	for (const FCase& Case : Invalid)
	{
		const FUTF8ToTCHAR Wide(Case.Bytes.data(), (int32)Case.Bytes.size());
		EXPECT_EQ(Utf8(FString(Wide.Get())), Case.Expected);
	}
	const TCHAR LoneSurrogate[] = { 'a', 0xD800, 'b', 0 };
	EXPECT_EQ(std::string(FTCHARToUTF8(LoneSurrogate).Get()), "a?b");

	// ASCII is converted several units at a time: a unit that is not, at every place of texts of many lengths.
	for (int32 Length = 1; Length <= 24; ++Length)
	{
		for (int32 At = 0; At < Length; ++At)
		{
			std::u16string Text(size_t(Length), u'x');
			Text[size_t(At)] = u'\u00e9';
			std::string Expected(size_t(Length), 'x');
			Expected.replace(size_t(At), 1, "\xC3\xA9");
			const FTCHARToUTF8 Narrow(Text.data(), Length);
			EXPECT_EQ(std::string(Narrow.Get(), Narrow.Length()), Expected) << Length << " " << At;
		}
	}
}

TEST(FCStringTest, NumberParsing)
{
	struct FIntCase { const TCHAR* Text; int32 Expected; };
	const FIntCase Ints[] = {
		{ TEXT("9000abc"), 9000 }, { TEXT("  -12"), -12 }, { TEXT("+7"), 7 }, { TEXT("1.5"), 1 },
		{ TEXT("abc"), 0 }, { TEXT(""), 0 }, { TEXT("99999999999"), 2147483647 }, { TEXT("-99999999999"), -2147483647 - 1 },
	};
	for (const FIntCase& Case : Ints) { EXPECT_EQ(FCString::Atoi(Case.Text), Case.Expected) << Utf8(Case.Text); }
	EXPECT_DOUBLE_EQ(FCString::Atod(TEXT("2.5e2xyz")), 250.0);
	EXPECT_DOUBLE_EQ(FCString::Atod(TEXT("nope")), 0.0);
	TCHAR* End = nullptr;
	const TCHAR* Hex = TEXT("ff rest");
	EXPECT_EQ(FCString::Strtoi(Hex, &End, 16), 255);
	EXPECT_EQ(End, Hex + 2);

	struct FNumericCase { const TCHAR* Text; bool bNumeric; };
	const FNumericCase Numeric[] = {
		{ TEXT(""), false }, { TEXT("-"), true }, { TEXT("."), true }, { TEXT("12."), true }, { TEXT("-3.5"), true },
		{ TEXT("1e5"), false }, { TEXT(" 1"), false }, { TEXT("1 "), false }, { TEXT("1.2.3"), false },
	};
	for (const FNumericCase& Case : Numeric) { EXPECT_EQ(FString(Case.Text).IsNumeric(), Case.bNumeric) << Utf8(Case.Text); }

	struct FBoolCase { const TCHAR* Text; bool bValue; };
	const FBoolCase Bools[] = { { TEXT("TRUE"), true }, { TEXT("yes"), true }, { TEXT("On"), true }, { TEXT("off"), false }, { TEXT("2"), true }, { TEXT("0"), false }, { TEXT("maybe"), false } };
	for (const FBoolCase& Case : Bools) { EXPECT_EQ(FString(Case.Text).ToBool(), Case.bValue) << Utf8(Case.Text); }
}

TEST(FCStringTest, BoundedComparisonStopsAtCountOrTerminator)
{
	struct FCase { const TCHAR* A; const TCHAR* B; SIZE_T Count; int32 Sensitive; int32 Insensitive; };
	const FCase Cases[] = {
		{ TEXT("MacroX rest"), TEXT("macroY"), 5, -1, 0 }, // "M" sorts before "m" when case counts
		{ TEXT("abc"), TEXT("abcdef"), 3, 0, 0 },
		{ TEXT("ab"), TEXT("abc"), 5, -1, -1 },
		{ TEXT("abd"), TEXT("ABC"), 3, 1, 1 },
		{ TEXT("x"), TEXT("y"), 0, 0, 0 },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FCString::Strncmp(Case.A, Case.B, Case.Count), Case.Sensitive) << Utf8(Case.A);
		EXPECT_EQ(FCString::Strnicmp(Case.A, Case.B, Case.Count), Case.Insensitive) << Utf8(Case.A);
	}
	// Only the first Count units of a text are read, whatever follows them.
	const FString Long = FString::ChrN(1 << 20, TEXT('a'));
	EXPECT_EQ(FCString::Strnicmp(*Long, TEXT("AAA"), 3), 0);
}

TEST(FStringTest, SanitizeFloat)
{
	struct FCase { double Value; int32 MinDigits; const char* Expected; };
	const FCase Cases[] = {
		{ 5.0, 1, "5.0" }, { 5.0, 0, "5" }, { 0.1234567, 1, "0.123457" }, { 2.5, 0, "2.5" },
		{ -0.0, 1, "0.0" }, { 1e-7, 0, "0" }, { -1e-7, 0, "0" }, { 100.25, 3, "100.250" },
	};
	for (const FCase& Case : Cases) { EXPECT_EQ(Utf8(FString::SanitizeFloat(Case.Value, Case.MinDigits)), Case.Expected); }
}

TEST(FStringTest, WildcardsAndPathAppend)
{
	EXPECT_TRUE(FString(TEXT("BP_Player.uasset")).MatchesWildcard(TEXT("bp_*.UASSET")));
	EXPECT_TRUE(FString(TEXT("abc")).MatchesWildcard(TEXT("a?c")));
	EXPECT_FALSE(FString(TEXT("abc")).MatchesWildcard(TEXT("a?")));
	EXPECT_TRUE(FString(TEXT("")).MatchesWildcard(TEXT("*")));
	EXPECT_EQ(Utf8(FString(TEXT("a")) / TEXT("b")), "a/b");
	EXPECT_EQ(Utf8(FString(TEXT("a/")) / TEXT("b")), "a/b");
	EXPECT_EQ(Utf8(FString(TEXT("a")) / TEXT("/b")), "a/b");
	EXPECT_EQ(Utf8(FString(TEXT("")) / TEXT("b")), "b");
	EXPECT_EQ(Utf8(FString(TEXT("a")) / TEXT("")), "a/");
}

TEST(FNameTest, CaseAndNumbers)
{
	EXPECT_EQ(FName(TEXT("Actor")), FName(TEXT("ACTOR")));
	EXPECT_EQ(Utf8(FName(TEXT("MyVar")).ToString()), "MyVar");
	EXPECT_EQ(Utf8(FName(TEXT("myvar")).ToString()), "myvar"); // each keeps its own spelling
	EXPECT_TRUE(FName(TEXT("")).IsNone());
	EXPECT_TRUE(FName(TEXT("none")).IsNone());
	EXPECT_EQ(Utf8(FName().ToString()), "None");
	EXPECT_EQ(FName(NAME_None), FName(TEXT("NONE")));

	const FName Numbered(TEXT("Foo_12"));
	EXPECT_EQ(Utf8(Numbered.GetPlainNameString()), "Foo");
	EXPECT_EQ(Numbered.GetNumber(), 13);
	EXPECT_EQ(Utf8(Numbered.ToString()), "Foo_12");
	EXPECT_EQ(FName(TEXT("Foo_012")).GetNumber(), 0);
	EXPECT_EQ(Utf8(FName(TEXT("Foo_012")).ToString()), "Foo_012");
	EXPECT_EQ(FName(TEXT("Foo_0")).GetNumber(), 1);
	EXPECT_EQ(FName(TEXT("Foo_99999999999")).GetNumber(), 0);

	TArray<FName> Names = { FName(TEXT("Item_10")), FName(TEXT("item_3")), FName(TEXT("Item_2")) };
	Names.Sort([](const FName& A, const FName& B) { return A.Compare(B) < 0; });
	EXPECT_EQ(Utf8(Names[0].ToString()), "Item_2");
	EXPECT_EQ(Utf8(Names[1].ToString()), "item_3");
	EXPECT_EQ(Utf8(Names[2].ToString()), "Item_10");
}

TEST(FNameTest, TextIntoBufferAndAppended)
{
	TCHAR Buffer[NAME_SIZE + 16];
	const FName Numbered(TEXT("K2Node_CallFunction_12"));
	EXPECT_EQ(Numbered.ToString(Buffer, UE_ARRAY_COUNT(Buffer)), 22u);
	EXPECT_EQ(Utf8(FString(Buffer)), "K2Node_CallFunction_12");
	FString Appended(TEXT("Path."));
	Numbered.AppendString(Appended);
	FName(TEXT("Plain")).AppendString(Appended);
	EXPECT_EQ(Utf8(Appended), "Path.K2Node_CallFunction_12Plain");
	EXPECT_EQ(Utf8(FName(TEXT("Foo"), -4).ToString()), "Foo_-5");
}

// Names are made on HTTP and pool threads while others print theirs: the table grows past its first block of
// entries while being read.
TEST(FNameTest, MadeAndPrintedFromSeveralThreads)
{
	constexpr int32 ThreadCount = 4;
	constexpr int32 NamesPerThread = 20000;
	std::atomic<int32> Mismatches = 0;
	std::vector<std::thread> Threads;
	for (int32 Thread = 0; Thread < ThreadCount; ++Thread)
	{
		Threads.emplace_back([Thread, &Mismatches] {
			const FName Shared(TEXT("SharedAcrossThreads"));
			TCHAR Buffer[NAME_SIZE + 16];
			for (int32 Index = 0; Index < NamesPerThread; ++Index)
			{
				const FString Text = FString::Printf(TEXT("Concurrent%d_Name%dx"), Thread, Index);
				const FName Name(*Text);
				Name.ToString(Buffer, UE_ARRAY_COUNT(Buffer));
				if (Name.ToString() != Text || FString(Buffer) != Text || Shared.ToString() != TEXT("SharedAcrossThreads"))
				{
					++Mismatches;
				}
			}
		});
	}
	for (std::thread& Thread : Threads) { Thread.join(); }
	EXPECT_EQ(Mismatches.load(), 0);
	EXPECT_EQ(FName(TEXT("concurrent3_name19999X")), FName(TEXT("Concurrent3_Name19999x")));
}

TEST(FNameDeathTest, TooLongNameChecks)
{
	EXPECT_DEATH({ FName Long(*FString::ChrN(1024, 'a')); }, "too long");
}

TEST(FTextTest, KeepsNamespaceAndKey)
{
#define LOCTEXT_NAMESPACE "OrvaneTests"
	const FText Localized = LOCTEXT("Greeting", "Hello");
#undef LOCTEXT_NAMESPACE
	EXPECT_EQ(Utf8(Localized.ToString()), "Hello");
	EXPECT_EQ(Utf8(FTextInspector::GetNamespace(Localized)), "OrvaneTests");
	EXPECT_EQ(Utf8(FTextInspector::GetKey(Localized)), "Greeting");
	const FText Plain = FText::FromString(TEXT("x"));
	EXPECT_TRUE(FTextInspector::GetKey(Plain).IsEmpty());
	EXPECT_EQ(Utf8(FText::Format(NSLOCTEXT("N", "K", "{0} of {1}"), FText::AsNumber(1), FText::AsNumber(2)).ToString()), "1 of 2");
}
