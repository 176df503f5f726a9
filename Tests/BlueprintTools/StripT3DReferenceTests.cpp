// The stripped read-back is the one the tools have always given: StripT3D against the line-by-line stripper it
// replaced (kept here, as it was, for the comparison), over every real sample, the engine's export of each, and
// the awkward lines a pasted text can hold.
#include "BlueprintToolsTestSupport.h"

#include "EdGraphUtilities.h"

#include <algorithm>

using namespace BlueprintToolsTest;

namespace LegacyStrip
{
	/** Pin-line fields that only restate a default; removed from stripped pin lines, in this order. */
	const TArray<FString>& DefaultFieldTokens()
	{
		static const TArray<FString> Tokens = {
			TEXT("PinType.bIsReference=False"), TEXT("PinType.bIsConst=False"), TEXT("PinType.bIsWeakPointer=False"),
			TEXT("PinType.bIsUObjectWrapper=False"), TEXT("PinType.bSerializeAsSinglePrecisionFloat=False"), TEXT("PinType.ContainerType=None"),
			TEXT("PinType.PinSubCategory=\"\""), TEXT("PinType.PinValueType=()"), TEXT("PinType.PinSubCategoryObject=None"),
			TEXT("PinType.PinSubCategoryMemberReference=()"), TEXT("bNotConnectable=False"), TEXT("bDefaultValueIsReadOnly=False"),
			TEXT("bDefaultValueIsIgnored=False"), TEXT("bAdvancedView=False"), TEXT("bOrphanedPin=False"), TEXT("bOverridePinName=False"),
			TEXT("bHidden=False"), TEXT("PersistentGuid=00000000000000000000000000000000"), TEXT("DefaultObject=None"),
		};
		return Tokens;
	}

	const TCHAR* const DisabledNodeComment = TEXT("This node is disabled and will not be called.");

	/** Index of the closing double quote at or after From that no backslash escapes, or INDEX_NONE. */
	int32 FindClosingQuote(const FString& Line, int32 From)
	{
		const TCHAR* const Chars = *Line; // the loops of the stripping read characters directly: they run over every line
		for (int32 Index = From; Index < Line.Len(); ++Index)
		{
			if (Chars[Index] == TEXT('"') && (Index == 0 || Chars[Index - 1] != TEXT('\\'))) { return Index; }
		}
		return INDEX_NONE;
	}

	/**
	 * End of a field's value starting at ValueStart: after its closing quote, or at the first "," or ")" outside
	 * quoted strings and bracketed parts, so NSLOCTEXT("K2Node", "true", "true") stays whole.
	 */
	int32 FieldValueEnd(const FString& Line, int32 ValueStart)
	{
		const TCHAR* const Chars = *Line;
		if (ValueStart < Line.Len() && Chars[ValueStart] == TEXT('"'))
		{
			const int32 Close = FindClosingQuote(Line, ValueStart + 1);
			return Close == INDEX_NONE ? Line.Len() : Close + 1;
		}
		int32 Depth = 0;
		for (int32 Index = ValueStart; Index < Line.Len(); ++Index)
		{
			const TCHAR Character = Chars[Index];
			// One test for most characters: the four that matter all lie between '"' and ','.
			if (uint32(Character - TEXT('"')) > uint32(TEXT(',') - TEXT('"'))) { continue; }
			if (Character == TEXT('"'))
			{
				const int32 Close = FindClosingQuote(Line, Index + 1);
				if (Close == INDEX_NONE) { return Line.Len(); }
				Index = Close;
			}
			else if (Character == TEXT('(')) { ++Depth; }
			else if (Character == TEXT(')') && Depth > 0) { --Depth; }
			else if (Depth == 0 && (Character == TEXT(',') || Character == TEXT(')'))) { return Index; }
		}
		return Line.Len();
	}

	/** Whether the Count characters at Text are Pattern's first Count characters, ASCII case ignored. */
	bool EqualsIgnoringCase(const TCHAR* Text, const TCHAR* Pattern, int32 Count)
	{
		// Exported text is written in the pattern's own case: an exact match is settled by one block compare.
		if (std::equal(Text, Text + Count, Pattern)) { return true; }
		for (int32 Index = 0; Index < Count; ++Index)
		{
			if (FChar::ToLowerAscii(Text[Index]) != FChar::ToLowerAscii(Pattern[Index])) { return false; }
		}
		return true;
	}

	bool IsBlankCharacter(TCHAR Character)
	{
		return Character == TEXT(' ') || Character == TEXT('\t') || Character == TEXT('\r') || Character == TEXT('\n');
	}

	/** One field of a pin record, without the blanks around it, as a view into the line: fields are never copied. */
	struct FFieldView
	{
		const TCHAR* Text = nullptr;
		int32 Len = 0;

		/** The whole field is Expected (case ignored), or with bNameOnly its name is, followed by "=". */
		bool Is(const FString& Expected, bool bNameOnly) const
		{
			const int32 Count = Expected.Len();
			if (bNameOnly ? (Len <= Count || Text[Count] != TEXT('=')) : Len != Count) { return false; }
			return EqualsIgnoringCase(Text, *Expected, Count);
		}

		/** The value after "=", without its quotes when quoted. */
		FString Value() const
		{
			int32 Equals = 0;
			while (Equals < Len && Text[Equals] != TEXT('=')) { ++Equals; }
			const FString Raw(Len - Equals - 1 > 0 ? Len - Equals - 1 : 0, Text + Equals + 1);
			if (!Raw.StartsWith(TEXT("\""), ESearchCase::CaseSensitive)) { return Raw; }
			const int32 Close = FindClosingQuote(Raw, 1);
			return Close == INDEX_NONE ? FString() : Raw.Mid(1, Close - 1);
		}
	};

	/** A pin record split once into views: the text up to "(", its fields (split at commas outside quotes and brackets), ")". */
	struct FPinRecord
	{
		int32 Open = INDEX_NONE;
		int32 Close = INDEX_NONE;
		TArray<FFieldView> Fields;

		bool Has(const FString& Expected, bool bNameOnly) const
		{
			return Fields.ContainsByPredicate([&Expected, bNameOnly](const FFieldView& Field) { return Field.Is(Expected, bNameOnly); });
		}

		/** The value of the first field named Name; empty when there is none. */
		FString ValueOf(const FString& Name) const
		{
			const FFieldView* Found = Fields.FindByPredicate([&Name](const FFieldView& Field) { return Field.Is(Name, true); });
			return Found ? Found->Value() : FString();
		}
	};

	bool SplitPinRecord(const FString& Line, FPinRecord& OutRecord)
	{
		if (!Line.FindChar(TEXT('('), OutRecord.Open)) { return false; }
		const TCHAR* const Chars = *Line;
		for (int32 Start = OutRecord.Open + 1; Start < Line.Len();)
		{
			if (Chars[Start] == TEXT(')'))
			{
				OutRecord.Close = Start;
				return true;
			}
			const int32 End = FieldValueEnd(Line, Start);
			int32 First = Start;
			int32 Last = End;
			while (First < Last && IsBlankCharacter(Chars[First])) { ++First; }
			while (Last > First && IsBlankCharacter(Chars[Last - 1])) { --Last; }
			OutRecord.Fields.Add(FFieldView { Chars + First, Last - First });
			Start = End < Line.Len() && Chars[End] == TEXT(',') ? End + 1 : End;
		}
		return false;
	}

	/** Line starts with Prefix, case ignored, without making a string of the prefix: every line is tested. */
	bool StartsWithIgnoringCase(const FString& Line, const TCHAR* Prefix)
	{
		const int32 PrefixLen = FCString::Strlen(Prefix);
		return Line.Len() >= PrefixLen && EqualsIgnoringCase(*Line, Prefix, PrefixLen);
	}

	/**
	 * Where Pattern (ASCII, not empty) first occurs in Text, case ignored; INDEX_NONE when it does not. Every line
	 * of an export is searched, so the window moves on by the last character it covers (Horspool), not by one.
	 */
	int32 FindIgnoringCase(const FString& Text, const FString& Pattern)
	{
		const int32 PatternLen = Pattern.Len();
		int32 Shift[128];
		for (int32& Entry : Shift) { Entry = PatternLen; }
		for (int32 Index = 0; Index + 1 < PatternLen; ++Index)
		{
			const TCHAR Folded = FChar::ToLowerAscii(Pattern[Index]);
			if (Folded < 128) { Shift[Folded] = PatternLen - 1 - Index; }
		}
		const TCHAR LastOfPattern = FChar::ToLowerAscii(Pattern[PatternLen - 1]);
		const TCHAR* const Chars = *Text;
		for (int32 Index = 0; Index + PatternLen <= Text.Len();)
		{
			const TCHAR Last = FChar::ToLowerAscii(Chars[Index + PatternLen - 1]);
			if (Last == LastOfPattern && EqualsIgnoringCase(Chars + Index, *Pattern, PatternLen)) { return Index; }
			Index += Last < 128 ? Shift[Last] : PatternLen;
		}
		return INDEX_NONE;
	}

	void ReplaceUntilGone(FString& Line, const TCHAR* From, const TCHAR* To)
	{
		while (Line.Contains(From, ESearchCase::CaseSensitive)) { Line.ReplaceInline(From, To, ESearchCase::CaseSensitive); }
	}

	FString CompactPinLine(FString Line)
	{
		bool bLoose = false;
		const TCHAR* const Chars = *Line;
		for (int32 Index = 0; Index + 1 < Line.Len() && !bLoose; ++Index)
		{
			const TCHAR Next = Chars[Index + 1];
			bLoose = (Chars[Index] == TEXT(',') && (Next == TEXT(',') || Next == TEXT(')'))) || (Next == TEXT(' ') && (Chars[Index] == TEXT(' ') || Chars[Index] == TEXT('(')));
		}
		if (!bLoose) { return Line; }
		ReplaceUntilGone(Line, TEXT(",,"), TEXT(","));
		ReplaceUntilGone(Line, TEXT("  "), TEXT(" "));
		if (Line.Contains(TEXT(",)"), ESearchCase::CaseSensitive)) { Line.ReplaceInline(TEXT(",)"), TEXT(")"), ESearchCase::CaseSensitive); }
		if (Line.Contains(TEXT("( "), ESearchCase::CaseSensitive)) { Line.ReplaceInline(TEXT("( "), TEXT("("), ESearchCase::CaseSensitive); }
		return Line;
	}

	/**
	 * The pin line compacted, or empty when the whole line goes. The record is split into fields once: a field is
	 * dropped whole (tool tip, friendly name, a restated default), never cut by a text search inside a value.
	 */
	FString StripPinLine(const FString& Line)
	{
		FPinRecord Record;
		if (!SplitPinRecord(Line, Record)) { return Line.Contains(TEXT("bHidden=True")) ? FString() : CompactPinLine(Line); }
		static const FString Hidden = TEXT("bHidden=True");
		static const FString Advanced = TEXT("bAdvancedView=True");
		static const FString LinkedTo = TEXT("LinkedTo");
		static const FString DefaultValue = TEXT("DefaultValue");
		static const FString ToolTip = TEXT("PinToolTip");
		static const FString FriendlyName = TEXT("PinFriendlyName");
		static const FString Autogenerated = TEXT("AutogeneratedDefaultValue");
		if (Record.Has(Hidden, false)) { return FString(); }
		const FString Default = Record.ValueOf(DefaultValue);
		const bool bDefaultIsAutogenerated = Default.Equals(Record.ValueOf(Autogenerated), ESearchCase::IgnoreCase);
		if (Record.Has(Advanced, false) && !Record.Has(LinkedTo, true) && bDefaultIsAutogenerated) { return FString(); }
		const bool bDropAutogenerated = !Default.IsEmpty() && bDefaultIsAutogenerated;

		FString Out;
		Out.Reserve(Line.Len());
		Out.AppendChars(*Line, Record.Open + 1);
		bool bFirst = true;
		for (const FFieldView& Field : Record.Fields)
		{
			const bool bDropped = Field.Len == 0 || Field.Is(ToolTip, true) || Field.Is(FriendlyName, true) || (bDropAutogenerated && Field.Is(Autogenerated, true))
				|| DefaultFieldTokens().ContainsByPredicate([&Field](const FString& Token) { return Field.Is(Token, false); });
			if (bDropped) { continue; }
			if (!bFirst) { Out += TEXT(","); }
			Out.AppendChars(Field.Text, Field.Len);
			bFirst = false;
		}
		Out.AppendChars(*Line + Record.Close, Line.Len() - Record.Close);
		return CompactPinLine(MoveTemp(Out));
	}

	FString StripT3D(const FString& T3D)
	{
		FString Out;
		Out.Reserve(T3D.Len() / 3);
		// One pass over the text: each trimmed line is cut out once.
		const TCHAR* const Text = *T3D;
		const int32 Length = T3D.Len();
		for (int32 LineStart = 0; LineStart < Length;)
		{
			int32 LineEnd = LineStart;
			while (LineEnd < Length && (Text[LineEnd] > TEXT('\r') || (Text[LineEnd] != TEXT('\n') && Text[LineEnd] != TEXT('\r')))) { ++LineEnd; }
			int32 First = LineStart;
			int32 Last = LineEnd;
			LineStart = LineEnd + 1;
			while (First < Last && IsBlankCharacter(Text[First])) { ++First; }
			while (Last > First && IsBlankCharacter(Text[Last - 1])) { --Last; }
			if (First == Last) { continue; }
			FString Line = T3D.Mid(First, Last - First);
			static const FString ExportPathField = TEXT("ExportPath=");
			const int32 ExportPath = FindIgnoringCase(Line, ExportPathField);
			if (ExportPath != INDEX_NONE) { Line = Line.Left(ExportPath).TrimEnd(); }

			if (StartsWithIgnoringCase(Line, TEXT("bCommentBubblePinned=")) || StartsWithIgnoringCase(Line, TEXT("bCommentBubbleVisible="))) { continue; }
			if (StartsWithIgnoringCase(Line, TEXT("NodeComment=")) && Line.Contains(DisabledNodeComment, ESearchCase::IgnoreCase)) { continue; }
			if (StartsWithIgnoringCase(Line, TEXT("CustomProperties Pin")))
			{
				const FString Stripped = StripPinLine(Line);
				if (!Stripped.IsEmpty())
				{
					Out += Stripped;
					Out += TEXT("\n");
				}
				continue;
			}
			if (StartsWithIgnoringCase(Line, TEXT("AdvancedPinDisplay="))) { continue; }
			Out += TEXT("   ");
			Out += Line;
			Out += TEXT("\n");
		}
		return Out;
	}
}

namespace
{
	class FStripT3DReferenceTest : public FBlueprintToolsTest
	{
	protected:
		static void ExpectSameAsLegacy(const FString& Text, const std::string& Label)
		{
			const FString Stripped = FOrvaneAIModule::StripT3D(Text);
			const FString Expected = LegacyStrip::StripT3D(Text);
			EXPECT_TRUE(Stripped.Equals(Expected)) << Label << "\n" << Utf8(Text.Left(4000)) << "\n---\n" << Utf8(Stripped.Left(4000)) << "\n---\n" << Utf8(Expected.Left(4000));
		}

		static std::vector<std::string> AllSamples()
		{
			std::vector<std::string> Files;
			for (const char* Folder : { "blueprint", "material", "other" })
			{
				for (const std::string& File : UE::StandIn::Test::T3DFixtureFiles(Folder)) { Files.push_back(File); }
			}
			return Files;
		}

		static FString Sample(const std::string& File) { return UE::StandIn::Test::LoadT3DFixture(UTF8_TO_TCHAR(File.c_str())); }
	};

	/** A fixed-seed generator, so that a failing variant is the same on every run. */
	struct FSeededRandom
	{
		uint64 State;
		uint32 Next(uint32 Bound)
		{
			State = State * 6364136223846793005ull + 1442695040888963407ull;
			return uint32(State >> 33) % Bound;
		}
	};
}

TEST_F(FStripT3DReferenceTest, EverySampleAndItsEngineExportStripAsBefore)
{
	int32 Exported = 0;
	int32 Index = 0;
	for (const std::string& File : AllSamples())
	{
		const FString Text = Sample(File);
		ExpectSameAsLegacy(Text, File);
		if (File.find("blueprint/") != 0) { continue; }
		TSet<UEdGraphNode*> Imported;
		FEdGraphUtilities::ImportNodesFromText(EventGraph(MakeActorBlueprint(*FString::Printf(TEXT("BP_Sample%d"), Index++))), Text, Imported);
		if (Imported.Num() == 0) { continue; }
		TSet<UObject*> Nodes;
		for (UEdGraphNode* Node : Imported) { Nodes.Add(Node); }
		FString Export;
		FEdGraphUtilities::ExportNodesToText(Nodes, Export);
		ExpectSameAsLegacy(Export, File + " as the engine exports it");
		++Exported;
	}
	EXPECT_GE(Exported, 61);
}

/** A text of megabytes is stripped in chunks of whole lines on several threads: joined, they are the whole stripped at once. */
TEST_F(FStripT3DReferenceTest, TextsOfMegabytesStripAsBefore)
{
	FString Samples;
	for (const std::string& File : AllSamples()) { Samples += Sample(File); }
	FString Large;
	for (int32 Copy = 0; Large.Len() < 3 * 1024 * 1024; ++Copy)
	{
		// Every other copy with Windows line ends, so that chunks may begin anywhere around a "\r\n".
		Large += Copy % 2 == 0 ? Samples : Samples.Replace(TEXT("\n"), TEXT("\r\n"));
	}
	ExpectSameAsLegacy(Large, "all samples, repeated");
	ExpectSameAsLegacy(Large.Replace(TEXT("\n"), TEXT("\r")), "all samples, repeated, with bare carriage returns");
}

TEST_F(FStripT3DReferenceTest, AwkwardLinesStripAsBefore)
{
	const TCHAR* const Cases[] = {
		TEXT(""),
		TEXT("\n\r\n  \t \r"),
		TEXT("Begin Object Class=/Script/BlueprintGraph.K2Node_Knot Name=\"K2Node_Knot_0\" ExportPath=\"/Script/BlueprintGraph.K2Node_Knot'/Game/A.A:EventGraph.K2Node_Knot_0'\"\r\nEnd Object\r\n"),
		TEXT("ExportPath=\"x\"\nexportpath=y\n  A=1 ExportPath=z  \t\n"),
		TEXT("CustomProperties Pin (PinId=A,PinToolTip=\"see ExportPath=here, (\",PinName=\"x\",)"),
		TEXT("CustomProperties Pin (PinId=A,PinName=\"x\",EXPORTPATH=\"y\",bHidden=True,)"),
		TEXT("CustomProperties Pin (PinId=A,bHidden=False,ExportPath=\"y\",PinName=\"x\")"),
		TEXT("CustomProperties Pin (PinId=A,PinType.bIsConst=False ExportPath=1,)"),
		TEXT("CustomProperties Pin ExportPath=(PinId=A)"),
		TEXT("CustomProperties PinExportPath=1"),
		TEXT("CustomProperties Pin"),
		TEXT("customproperties pin (pinid=A,pintype.biscont=false,PINTYPE.BISCONST=FALSE,bhidden=false,)"),
		TEXT("CustomProperties Pin (PinId=A,BHIDDEN=TRUE,)"),
		TEXT("CustomProperties Pin (PinId=A,PinName=\"bHidden=True\",)"),
		TEXT("CustomProperties Pin (PinId=A,PinName=\"unclosed"),
		TEXT("CustomProperties Pin (PinId=A,PinName=\"unclosed bHidden=true"),
		TEXT("CustomProperties Pin (PinId=A,Nested=(B=(C=\")\",D=1),E=\"\\\"\"),PinName=x"),
		TEXT("CustomProperties Pin PinId=A,PinName=\"no parenthesis\""),
		TEXT("CustomProperties Pin  (  PinId=A ,  ,, PinName = \"a  b\" ,bHidden=False ,PinType.bIsConst=False,  )  trailing  (  text ,,)"),
		TEXT("CustomProperties Pin (PinId=A,bHidden=FalseX,bHidden=False),bOrphanedPin=False,)"),
		TEXT("CustomProperties Pin (PinId=A,PinType.PinSubCategory=\"\"\",PinType.PinSubCategory=\"\" ,PinType.PinValueType=(),)"),
		TEXT("CustomProperties Pin (PinId=A,\"PinName\"=\"q\",\"\"x,PinType.PinSubCategory=\"\",)"),
		TEXT("CustomProperties Pin (PinId=A,DefaultValue=\"True\",AutogeneratedDefaultValue=\"true\",bAdvancedView=True,)"),
		TEXT("CustomProperties Pin (PinId=A,DefaultValue=\"True\",AutogeneratedDefaultValue=\"true\",bAdvancedView=True,LinkedTo=(B C,),)"),
		TEXT("CustomProperties Pin (PinId=A,DefaultValue=\"1\",AutogeneratedDefaultValue=\"2\",bAdvancedView=True,)"),
		TEXT("CustomProperties Pin (PinId=A,bAdvancedView=True,)"),
		TEXT("CustomProperties Pin (PinId=A,DefaultValue=\"\",AutogeneratedDefaultValue=\"\",DefaultValue=\"2\",)"),
		TEXT("CustomProperties Pin (PinId=A,DefaultValue=x,AutogeneratedDefaultValue=\"x\",AutogeneratedDefaultValue=\"y\",)"),
		TEXT("CustomProperties Pin (PinId=A,DefaultValue=\"a\\\"b\",AutogeneratedDefaultValue=\"a\\\"b\",DefaultValue,=,AutogeneratedDefaultValue)"),
		TEXT("CustomProperties Pin (PinId=A,PinFriendlyName=NSLOCTEXT(\"K2Node\", \"true\", \"true\"),PinToolTip=\"a,b\",PinToolTipX=1,)"),
		TEXT("CustomProperties Pin (PinId=A,PinName=\"\u00e9\u4e2d\",DefaultValue=\"\u00c9\",AutogeneratedDefaultValue=\"\u00e9\",)"),
		TEXT("\tCustomProperties Pin (PinId=A,PinName=\"tabs\",)\t\r\n   CustomProperties Pin (PinId=B,PersistentGuid=00000000000000000000000000000000)"),
		TEXT("NodeComment=\"This node is disabled and will not be called.\"\nNodeComment=\"Other\"\nbCommentBubblePinned=True\nbCommentBubbleVisible=True\nAdvancedPinDisplay=Shown\nnodecomment=\"THIS NODE IS DISABLED AND WILL NOT BE CALLED.\""),
		TEXT("NodeComment=\"ok\" ExportPath=\"This node is disabled and will not be called.\""),
		TEXT("A=1\rB=2\r\rC=3\u2028D=4\u3000"),
		TEXT("CustomProperties Pin (PinId=A)\u3000ExportPath=1"),
	};
	for (const TCHAR* Case : Cases) { ExpectSameAsLegacy(Case, "case"); }
}

/** The sample pin lines, each changed at a few random places by a bit of the syntax the stripper reads. */
TEST_F(FStripT3DReferenceTest, DisturbedSampleLinesStripAsBefore)
{
	const TCHAR* const Bits[] = { TEXT(","), TEXT("("), TEXT(")"), TEXT("\""), TEXT("\\"), TEXT(" "), TEXT("  "), TEXT("\n"), TEXT("\r"), TEXT("="),
		TEXT("ExportPath="), TEXT("bHidden=True"), TEXT("bAdvancedView=True,"), TEXT("LinkedTo=(N P,),"), TEXT(",,"), TEXT("( "), TEXT("DefaultValue=\"x\","),
		TEXT("AutogeneratedDefaultValue=\"X\","), TEXT("bHidden=False,"), TEXT("PinType.bIsConst=False") };
	TArray<FString> PinLines;
	for (const std::string& File : AllSamples())
	{
		TArray<FString> Lines;
		Sample(File).ParseIntoArrayLines(Lines);
		for (const FString& Line : Lines) { if (Line.Contains(TEXT("CustomProperties Pin"))) { PinLines.Add(Line); } }
	}
	ASSERT_GT(PinLines.Num(), 300);
	FSeededRandom Random { 16 };
	for (int32 Variant = 0; Variant < 4000; ++Variant)
	{
		FString Line = PinLines[Random.Next(PinLines.Num())];
		for (uint32 Change = 0, Changes = 1 + Random.Next(3); Change < Changes; ++Change)
		{
			const int32 At = Random.Next(Line.Len() + 1);
			const uint32 Kind = Random.Next(3);
			const FString Bit = Bits[Random.Next(UE_ARRAY_COUNT(Bits))];
			if (Kind == 0) { Line = Line.Left(At) + Bit + Line.Mid(At); }
			else if (Kind == 1) { Line = Line.Left(At) + Line.Mid(At + Random.Next(8)); }
			else { Line = Line.Left(At) + Bit + Line.Mid(At + Bit.Len()); }
		}
		ExpectSameAsLegacy(Line, "variant " + std::to_string(Variant));
		if (HasFailure()) { break; }
	}
}
