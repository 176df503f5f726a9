// JSON text to value tree: RapidJSON's SAX reader (UTF-16 in, UTF-16 out) drives a builder that
// creates the FJsonValue tree directly.
#include "Serialization/JsonReader.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

namespace
{
	using FUtf16 = rapidjson::UTF16<TCHAR>;

	// A read-only stream over a counted UTF-16 buffer; the end reads as '\0', which RapidJSON takes as
	// the end of input.
	class FCountedStream
	{
	public:
		typedef TCHAR Ch;

		FCountedStream(const Ch* InBegin, size_t InLength) : Begin(InBegin), Current(InBegin), End(InBegin + InLength) {}

		Ch Peek() const { return Current < End ? *Current : Ch(0); }
		Ch Take() { return Current < End ? *Current++ : Ch(0); }
		size_t Tell() const { return (size_t)(Current - Begin); }
		/** The number that ends where the stream stands, read again from its text and correctly rounded (an
		 *  underflow reads as zero or a denormal); Fallback when the text does not read as a finite number. */
		double ReadLastNumber(double Fallback) const
		{
			const Ch* Start = Current;
			while (Start > Begin && FCString::Strchr(TEXT("0123456789.eE+-"), Start[-1]) != nullptr) { --Start; }
			std::string Ascii((size_t)(Current - Start), '\0');
			for (size_t Index = 0; Index < Ascii.size(); ++Index) { Ascii[Index] = (char)Start[Index]; }
			double Value = Fallback;
			const std::from_chars_result Read = std::from_chars(Ascii.data(), Ascii.data() + Ascii.size(), Value);
			if (Read.ec == std::errc::result_out_of_range) { Value = std::strtod(Ascii.c_str(), nullptr); }
			else if (Read.ec != std::errc() || Read.ptr != Ascii.data() + Ascii.size()) { return Fallback; }
			return std::isfinite(Value) ? Value : Fallback;
		}

		// Write side, never used by a reader over a const buffer.
		Ch* PutBegin() { return nullptr; }
		void Put(Ch) {}
		void Flush() {}
		size_t PutEnd(Ch*) { return 0; }

	private:
		const Ch* Begin;
		const Ch* Current;
		const Ch* End;
	};

	// Builds the value tree from SAX events. The depth limit is checked when an object or array
	// opens, before RapidJSON descends into it, so its recursion never goes deeper than the limit.
	class FTreeBuilder : public rapidjson::BaseReaderHandler<FUtf16, FTreeBuilder>
	{
	public:
		explicit FTreeBuilder(const FCountedStream& InStream) : Stream(InStream) {}

		TSharedPtr<FJsonValue> Root;
		bool bDepthExceeded = false;

		bool Null() { return Add(MakeShared<FJsonValueNull>()); }
		bool Bool(bool bValue) { return Add(MakeShared<FJsonValueBoolean>(bValue)); }
		bool Int(int Value) { return Number((double)Value); }
		bool Uint(unsigned Value) { return Number((double)Value); }
		bool Int64(int64_t Value) { return Number((double)Value); }
		bool Uint64(uint64_t Value) { return Number((double)Value); }
		// RapidJSON's conversions are off in corner cases (its exact one misreads a zero written with many fraction
		// digits and overflows on some denormals), so its fast one runs and the number is read again from its text.
		bool Double(double Value) { return Number(Stream.ReadLastNumber(Value)); }
		bool String(const Ch* Text, rapidjson::SizeType Length, bool) { return Add(MakeShared<FJsonValueString>(FString((int32)Length, Text))); }

		bool StartObject()
		{
			if (!CanGoDeeper()) { return false; }
			Frames.emplace_back();
			Frames.back().Object = MakeShared<FJsonObject>();
			return true;
		}
		bool Key(const Ch* Text, rapidjson::SizeType Length, bool)
		{
			Frames.back().PendingKey = FString((int32)Length, Text);
			return true;
		}
		bool EndObject(rapidjson::SizeType)
		{
			TSharedPtr<FJsonObject> Object = MoveTemp(Frames.back().Object);
			Frames.pop_back();
			return Add(MakeShared<FJsonValueObject>(MoveTemp(Object)));
		}

		bool StartArray()
		{
			if (!CanGoDeeper()) { return false; }
			Frames.emplace_back();
			return true;
		}
		bool EndArray(rapidjson::SizeType)
		{
			TArray<TSharedPtr<FJsonValue>> Elements = MoveTemp(Frames.back().Elements);
			Frames.pop_back();
			return Add(MakeShared<FJsonValueArray>(MoveTemp(Elements)));
		}

	private:
		// One open object (Object set) or array.
		struct FFrame
		{
			TSharedPtr<FJsonObject> Object;
			FString PendingKey;
			TArray<TSharedPtr<FJsonValue>> Elements;
		};
		std::vector<FFrame> Frames;
		const FCountedStream& Stream;

		bool Number(double Value) { return Add(MakeShared<FJsonValueNumber>(Value)); }

		bool CanGoDeeper()
		{
			bDepthExceeded = (int32)Frames.size() >= UE::Json::Private::MaxNestingDepth;
			return !bDepthExceeded;
		}

		// Adding an existing key replaces its value in place (TMap keeps the slot).
		bool Add(TSharedPtr<FJsonValue>&& Value)
		{
			if (Frames.empty())
			{
				Root = MoveTemp(Value);
			}
			else if (FFrame& Top = Frames.back(); Top.Object.IsValid())
			{
				Top.Object->Values.Add(MoveTemp(Top.PendingKey), MoveTemp(Value));
			}
			else
			{
				Top.Elements.Add(MoveTemp(Value));
			}
			return true;
		}
	};

	bool IsSurrogate(uint32 CodeUnit) { return CodeUnit >= 0xD800 && CodeUnit <= 0xDFFF; }

	int32 HexDigitValue(TCHAR C)
	{
		if (C >= '0' && C <= '9') { return C - '0'; }
		if (C >= 'a' && C <= 'f') { return C - 'a' + 10; }
		if (C >= 'A' && C <= 'F') { return C - 'A' + 10; }
		return -1;
	}

	// The code unit of a \uXXXX escape starting at Text[Index] ('\'), or -1 when there is none.
	int32 EscapedCodeUnitAt(const TCHAR* Text, int32 Length, int32 Index)
	{
		if (Index + 6 > Length || Text[Index + 1] != 'u')
		{
			return -1;
		}
		int32 Value = 0;
		for (int32 Digit = 2; Digit < 6; ++Digit)
		{
			const int32 Nibble = HexDigitValue(Text[Index + Digit]);
			if (Nibble < 0) { return -1; }
			Value = Value * 16 + Nibble;
		}
		return Value;
	}

	// RapidJSON rejects a \uD800-\uDBFF escape without a low half after it and cannot put a lone
	// \uDC00-\uDFFF into UTF-16. Raw code units, however, are copied unchanged by a UTF-16 to UTF-16
	// parse, so every surrogate escape is replaced by its raw code unit: pairs still combine and lone
	// halves are kept. Backslashes only mean something inside strings (elsewhere they fail the parse
	// anyway), and "\\" is skipped as a whole so "\\uD800" stays text. False when nothing needs it.
	bool ReplaceSurrogateEscapes(const FString& Source, std::u16string& OutText)
	{
		const TCHAR* Text = *Source;
		const int32 Length = Source.Len();
		bool bReplaced = false;
		int32 CopiedUpTo = 0;
		for (int32 Index = 0; Index < Length; ++Index)
		{
			if (Text[Index] != '\\')
			{
				continue;
			}
			const int32 CodeUnit = EscapedCodeUnitAt(Text, Length, Index);
			if (CodeUnit < 0 || !IsSurrogate((uint32)CodeUnit))
			{
				++Index; // skip the escaped character
				continue;
			}
			if (!bReplaced)
			{
				OutText.reserve((size_t)Length);
				bReplaced = true;
			}
			OutText.append(Text + CopiedUpTo, (size_t)(Index - CopiedUpTo));
			OutText.push_back((TCHAR)CodeUnit);
			Index += 5;
			CopiedUpTo = Index + 1;
		}
		if (bReplaced)
		{
			OutText.append(Text + CopiedUpTo, (size_t)(Length - CopiedUpTo));
		}
		return bReplaced;
	}

	FString DescribeFailure(const rapidjson::ParseResult& Result, const FTreeBuilder& Builder)
	{
		if (Builder.bDepthExceeded)
		{
			return FString::Printf(TEXT("JSON nesting is deeper than %d levels (at character %d)."), UE::Json::Private::MaxNestingDepth, (int32)Result.Offset());
		}
		return FString::Printf(TEXT("Invalid JSON: %s (at character %d)."), *FString(rapidjson::GetParseError_En(Result.Code())), (int32)Result.Offset());
	}
}

namespace UE::Json::Private
{
	bool ParseJsonText(const FString& Text, TSharedPtr<FJsonValue>& OutRoot, FString& OutError)
	{
		// Character offsets in messages count in the text as parsed (after escape replacement).
		std::u16string Replaced;
		const bool bReplaced = ReplaceSurrogateEscapes(Text, Replaced);
		FCountedStream Stream(bReplaced ? Replaced.data() : *Text, bReplaced ? Replaced.size() : (size_t)Text.Len());

		FTreeBuilder Builder(Stream);
		rapidjson::GenericReader<FUtf16, FUtf16> Reader;
		const rapidjson::ParseResult Result = Reader.Parse<rapidjson::kParseDefaultFlags>(Stream, Builder);
		if (Result.IsError())
		{
			OutError = DescribeFailure(Result, Builder);
			return false;
		}
		// RapidJSON stops at a '\0' code unit as if the text ended there; anything after it is trailing text.
		if (Stream.Tell() != (bReplaced ? Replaced.size() : (size_t)Text.Len()))
		{
			OutError = FString::Printf(TEXT("Invalid JSON: text after the root value (at character %d)."), (int32)Stream.Tell());
			return false;
		}
		OutRoot = MoveTemp(Builder.Root);
		OutError.Reset();
		return true;
	}
}
