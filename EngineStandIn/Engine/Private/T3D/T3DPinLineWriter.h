// Writing one pin line: the text parts of the editor's pin record, shared by the record writer and by an export
// that writes a graph's pins as they are (Engine-private).
#pragma once

#include "CoreMinimal.h"
#include "Misc/Guid.h"
#include "StandIn/T3DPinRecord.h"
#include "StandIn/T3DValue.h"

#include <algorithm>
#include <emmintrin.h>
#include <cstring>
#include <string>

namespace UE::StandIn::PinLine
{
	/**
	 * One pin line, built in a buffer of its own: an export writes some thirty parts per pin, most of them of a
	 * length known when compiled, so each is copied without measuring it or growing a string bit by bit.
	 */
	class FPinLineWriter
	{
	public:
		FPinLineWriter() = default;
		FPinLineWriter(const FPinLineWriter&) = delete;
		FPinLineWriter& operator=(const FPinLineWriter&) = delete;

		template <int32 Size>
		FORCEINLINE void Add(const TCHAR (&Literal)[Size]) { Add(Literal, Size - 1); }
		FORCEINLINE void Add(const FString& Text) { Add(*Text, Text.Len()); }
		FORCEINLINE void Add(const TCHAR* Text, int32 Count)
		{
			TCHAR* const At = Claim(Count);
			std::memcpy(At, Text, size_t(Count) * sizeof(TCHAR));
		}
		FORCEINLINE void Add(TCHAR Character) { *Claim(1) = Character; }

		/** Count characters at the end of the line, to be written by the caller. */
		FORCEINLINE TCHAR* Claim(int32 Count)
		{
			TCHAR* const At = Room(Count);
			Used += Count;
			return At;
		}

		/** Room for up to Count characters at the end of the line; the caller writes some and commits them. */
		FORCEINLINE TCHAR* Room(int32 Count)
		{
			if (Used + Count > Capacity) { Grow(Used + Count); }
			return Data + Used;
		}
		FORCEINLINE void Commit(int32 Count) { Used += Count; }

		void AppendTo(FString& Out) const { Out.AppendChars(Data, Used); }

	private:
		/** A line longer than the buffer on the stack (long tool tips, many links) moves to the heap. */
		FORCENOINLINE void Grow(int32 Needed)
		{
			// Once on the heap, the resize itself keeps the text: the old heap buffer is gone after it.
			const bool bOnStack = Data == Stack;
			Heap.resize(std::max(size_t(Needed), size_t(Capacity) * 2));
			if (bOnStack) { std::memcpy(Heap.data(), Stack, size_t(Used) * sizeof(TCHAR)); }
			Data = Heap.data();
			Capacity = int32(Heap.size());
		}

		TCHAR Stack[2048];
		std::u16string Heap;
		TCHAR* Data = Stack;
		int32 Capacity = UE_ARRAY_COUNT(Stack);
		int32 Used = 0;
	};

	template <int32 Size>
	void WriteKey(const TCHAR (&Key)[Size], FPinLineWriter& Out)
	{
		Out.Add(Key);
		Out.Add(TEXT('='));
	}

	/** Whether a text has a character EscapeT3DString escapes: \\ \n \r \t \' and ". */
	inline bool NeedsT3DEscape(const TCHAR* Chars, int32 Count)
	{
		constexpr uint64 Escaped = (1ull << '\n') | (1ull << '\r') | (1ull << '\t') | (1ull << '\'') | (1ull << '"');
		auto IsEscaped = [](TCHAR C) { return C < 64 ? ((Escaped >> C) & 1) != 0 : C == TEXT('\\'); };
		// Eight characters at a time: all but the backslash are below 40 (a unit from 0x8000 up compares below
		// too, as the comparison is signed, and is looked at one by one).
		const __m128i Below = _mm_set1_epi16(40);
		const __m128i Backslash = _mm_set1_epi16('\\');
		int32 Index = 0;
		for (; Index + 8 <= Count; Index += 8)
		{
			const __m128i Units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Chars + Index));
			if (_mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi16(Units, Below), _mm_cmpeq_epi16(Units, Backslash))) != 0
				&& std::any_of(Chars + Index, Chars + Index + 8, IsEscaped))
			{
				return true;
			}
		}
		return std::any_of(Chars + Index, Chars + Count, IsEscaped);
	}

	/** Value between double quotes with the engine's escapes (EscapeT3DString), without a copy when none is needed. */
	inline void AddEscaped(const FString& Value, FPinLineWriter& Out)
	{
		if (NeedsT3DEscape(*Value, Value.Len())) { Out.Add(EscapeT3DString(Value)); }
		else { Out.Add(Value); }
	}

	template <int32 Size>
	void WriteQuoted(const TCHAR (&Key)[Size], const FString& Value, FPinLineWriter& Out)
	{
		WriteKey(Key, Out);
		Out.Add(TEXT('"'));
		AddEscaped(Value, Out);
		Out.Add(TEXT("\","));
	}

	/** A name's text (empty for None) as AddEscaped writes it, read from the name table without a copy. */
	inline void AddEscapedName(FName Name, FPinLineWriter& Out)
	{
		if (Name.IsNone())
		{
			return;
		}
		constexpr int32 Room = NAME_SIZE + 16;
		TCHAR* const At = Out.Room(Room);
		const int32 Len = int32(Name.ToString(At, Room));
		if (NeedsT3DEscape(At, Len))
		{
			Out.Add(EscapeT3DString(FString(std::u16string_view(At, size_t(Len)))));
			return;
		}
		Out.Commit(Len);
	}

	template <int32 Size>
	void WriteQuotedName(const TCHAR (&Key)[Size], FName Name, FPinLineWriter& Out)
	{
		WriteKey(Key, Out);
		Out.Add(TEXT('"'));
		AddEscapedName(Name, Out);
		Out.Add(TEXT("\","));
	}

	template <int32 Size>
	void WriteQuotedNameIfSet(const TCHAR (&Key)[Size], FName Name, FPinLineWriter& Out)
	{
		if (!Name.IsNone())
		{
			WriteQuotedName(Key, Name, Out);
		}
	}

	template <int32 Size>
	void WriteQuotedIfSet(const TCHAR (&Key)[Size], const FString& Value, FPinLineWriter& Out)
	{
		if (!Value.IsEmpty())
		{
			WriteQuoted(Key, Value, Out);
		}
	}

	template <int32 Size>
	void WriteRaw(const TCHAR (&Key)[Size], const FString& Raw, FPinLineWriter& Out)
	{
		WriteKey(Key, Out);
		Out.Add(Raw);
		Out.Add(TEXT(','));
	}

	template <int32 Size>
	void WriteRawIfSet(const TCHAR (&Key)[Size], const FString& Raw, FPinLineWriter& Out)
	{
		if (!Raw.IsEmpty())
		{
			WriteRaw(Key, Raw, Out);
		}
	}

	template <int32 Size>
	void WriteBool(const TCHAR (&Key)[Size], bool bValue, FPinLineWriter& Out)
	{
		WriteKey(Key, Out);
		if (bValue) { Out.Add(TEXT("True,")); }
		else { Out.Add(TEXT("False,")); }
	}

	/** The 32 upper-case hex digits of EGuidFormats::Digits, two at a time. */
	inline void AddGuidDigits(const FGuid& Guid, FPinLineWriter& Out)
	{
		static const struct FHexPairs
		{
			TCHAR Pair[256][2];
			FHexPairs()
			{
				const char* const Digits = "0123456789ABCDEF";
				for (int32 Byte = 0; Byte < 256; ++Byte) { Pair[Byte][0] = TCHAR(Digits[Byte >> 4]); Pair[Byte][1] = TCHAR(Digits[Byte & 0xF]); }
			}
		} Hex;
		const uint32 Words[4] = { Guid.A, Guid.B, Guid.C, Guid.D };
		TCHAR* At = Out.Claim(32);
		for (const uint32 Word : Words)
		{
			for (int32 Shift = 24; Shift >= 0; Shift -= 8, At += 2) { std::memcpy(At, Hex.Pair[(Word >> Shift) & 0xFF], sizeof(Hex.Pair[0])); }
		}
	}

	template <int32 Size>
	void WriteGuid(const TCHAR (&Key)[Size], const FGuid& Guid, FPinLineWriter& Out)
	{
		WriteKey(Key, Out);
		AddGuidDigits(Guid, Out);
		Out.Add(TEXT(','));
	}

	inline void AppendReference(const FString& NodeName, const FGuid& PinId, FPinLineWriter& Out)
	{
		Out.Add(NodeName);
		Out.Add(TEXT(' '));
		AddGuidDigits(PinId, Out);
	}

	/** A reference to a pin of the node named NodeName, the name read from the name table without a copy. */
	inline void AppendReference(FName NodeName, const FGuid& PinId, FPinLineWriter& Out)
	{
		constexpr int32 Room = NAME_SIZE + 16;
		TCHAR* const At = Out.Room(Room);
		Out.Commit(int32(NodeName.ToString(At, Room)));
		Out.Add(TEXT(' '));
		AddGuidDigits(PinId, Out);
	}

	inline void AppendReference(const FT3DPinReference& Reference, FPinLineWriter& Out)
	{
		AppendReference(Reference.NodeName, Reference.PinId, Out);
	}

	template <int32 Size>
	void WriteReferences(const TCHAR (&Key)[Size], const TArray<FT3DPinReference>& References, FPinLineWriter& Out)
	{
		if (References.Num() == 0)
		{
			return;
		}
		WriteKey(Key, Out);
		Out.Add(TEXT('('));
		for (const FT3DPinReference& Reference : References)
		{
			AppendReference(Reference, Out);
			Out.Add(TEXT(','));
		}
		Out.Add(TEXT("),"));
	}

	template <int32 Size>
	void WriteReferenceIfSet(const TCHAR (&Key)[Size], bool bSet, const FT3DPinReference& Reference, FPinLineWriter& Out)
	{
		if (bSet)
		{
			WriteKey(Key, Out);
			AppendReference(Reference, Out);
			Out.Add(TEXT(','));
		}
	}

}
