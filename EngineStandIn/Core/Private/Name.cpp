#include "UObject/NameTypes.h"

#include "StandIn/NameLimit.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
	// One global table of base texts. Comparison entries are keyed by the ASCII-folded text; display
	// entries by the exact spelling, so every FName can print the spelling it was made with.
	// An entry's text never changes or moves once made, so it is read without the lock: names are printed far
	// more often than made.
	struct FNameTable
	{
		static constexpr uint32 ChunkBits = 16;
		static constexpr uint32 ChunkSize = 1u << ChunkBits;
		static constexpr uint32 MaxChunks = 1u << 12;
		using FSlot = std::atomic<const std::u16string*>;

		std::mutex Mutex;
		uint32 Count = 0;
		std::atomic<FSlot*> Chunks[MaxChunks] = {};
		/** Looks texts up without making a string of them first. */
		struct FTextHash
		{
			using is_transparent = void;
			size_t operator()(std::u16string_view Text) const { return std::hash<std::u16string_view>{}(Text); }
		};
		struct FIndices
		{
			uint32 Comparison;
			uint32 Display;
		};
		std::unordered_map<std::u16string, uint32, FTextHash, std::equal_to<>> Folded{ { u"none", 0 } };
		std::unordered_map<std::u16string, FIndices, FTextHash, std::equal_to<>> Exact;

		FNameTable()
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			Exact.emplace(u"None", FIndices{ 0, AddEntry(u"None") });
		}

		~FNameTable()
		{
			for (uint32 Index = 0; Index < Count; ++Index) { delete Slot(Index).load(std::memory_order_relaxed); }
			for (std::atomic<FSlot*>& Chunk : Chunks) { delete[] Chunk.load(std::memory_order_relaxed); }
		}

		static std::u16string Fold(std::u16string_view Text)
		{
			std::u16string Out(Text);
			for (char16_t& C : Out) { if (C >= 'A' && C <= 'Z') { C = (char16_t)(C + 32); } }
			return Out;
		}

		FSlot& Slot(uint32 Index) const
		{
			return Chunks[Index >> ChunkBits].load(std::memory_order_acquire)[Index & (ChunkSize - 1)];
		}

		/** Called with the lock held. */
		uint32 AddEntry(std::u16string_view Text)
		{
			const uint32 Index = Count;
			checkf((Index >> ChunkBits) < MaxChunks, TEXT("The name table is full"));
			std::atomic<FSlot*>& Chunk = Chunks[Index >> ChunkBits];
			if (!Chunk.load(std::memory_order_relaxed)) { Chunk.store(new FSlot[ChunkSize](), std::memory_order_release); }
			Slot(Index).store(new std::u16string(Text), std::memory_order_release);
			++Count;
			return Index;
		}

		void Find(std::u16string_view Text, uint32& OutComparison, uint32& OutDisplay)
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			if (const auto Found = Exact.find(Text); Found != Exact.end())
			{
				OutComparison = Found->second.Comparison;
				OutDisplay = Found->second.Display;
				return;
			}
			OutDisplay = AddEntry(Text);
			OutComparison = Folded.emplace(Fold(Text), OutDisplay).first->second;
			Exact.emplace(std::u16string(Text), FIndices{ OutComparison, OutDisplay });
		}

		const std::u16string& Get(uint32 Index) const
		{
			return *Slot(Index).load(std::memory_order_acquire);
		}
	};

	FNameTable& Table()
	{
		static FNameTable Instance;
		return Instance;
	}

	// Splits "Base_12" into base and number (+1 stored); returns the base length.
	int32 SplitNumber(const TCHAR* Text, int32 Len, int32& OutNumber)
	{
		OutNumber = NAME_NO_NUMBER_INTERNAL;
		int32 Digits = 0;
		while (Digits < Len && FChar::IsDigit(Text[Len - 1 - Digits])) { ++Digits; }
		const int32 UnderscoreAt = Len - 1 - Digits;
		if (Digits == 0 || Digits > 10 || UnderscoreAt < 1 || Text[UnderscoreAt] != '_') { return Len; }
		if (Digits > 1 && Text[UnderscoreAt + 1] == '0') { return Len; }
		int64 Value = 0;
		for (int32 i = UnderscoreAt + 1; i < Len; ++i) { Value = Value * 10 + (Text[i] - '0'); }
		if (Value > 0x7ffffffeLL) { return Len; }
		OutNumber = (int32)Value + 1;
		return UnderscoreAt;
	}
}

FName::FName(const TCHAR* Name, EFindName)
{
	Init(Name, FCString::Strlen(Name));
}

FName::FName(const ANSICHAR* Name, EFindName) : FName(*FString(Name)) {}

FName::FName(const FString& Base, int32 InNumber)
{
	Init(*Base, Base.Len());
	if (!(ComparisonIndex == 0 && Number == NAME_NO_NUMBER_INTERNAL) || InNumber != NAME_NO_NUMBER_INTERNAL)
	{
		Number = InNumber;
	}
}

namespace
{
	thread_local UE::StandIn::FScopedOverlongNames* GInnermostOverlongNames = nullptr;
}

UE::StandIn::FScopedOverlongNames::FScopedOverlongNames() : Outer(GInnermostOverlongNames) { GInnermostOverlongNames = this; }

UE::StandIn::FScopedOverlongNames::~FScopedOverlongNames() { GInnermostOverlongNames = Outer; }

bool UE::StandIn::FScopedOverlongNames::Absorb(int32 Length)
{
	FScopedOverlongNames* Scope = GInnermostOverlongNames;
	if (!Scope) { return false; }
	if (Scope->FirstLength == 0) { Scope->FirstLength = Length; }
	return true;
}

void FName::Init(const TCHAR* Text, int32 Len)
{
	if (Len >= NAME_SIZE && UE::StandIn::FScopedOverlongNames::Absorb(Len)) { return; }
	checkf(Len < NAME_SIZE, TEXT("FName is too long (%d characters)"), Len);
	if (Len == 0) { return; }
	const int32 BaseLen = SplitNumber(Text, Len, Number);
	Table().Find(std::u16string_view(Text, (size_t)BaseLen), ComparisonIndex, DisplayIndex);
}

namespace
{
	/** Room NumberSuffix needs: '_', a sign and ten digits. */
	constexpr int32 NumberSuffixRoom = 12;

	/**
	 * The "_N" of a name's number into Out; returns the count written. Object names carry numbers
	 * ("K2Node_CallFunction_12"): written without the formatter, as names are printed all the time.
	 */
	int32 NumberSuffix(int32 Number, TCHAR* Out)
	{
		if (Number == NAME_NO_NUMBER_INTERNAL) { return 0; }
		const int64 Value = int64(Number) - 1;
		TCHAR Digits[NumberSuffixRoom];
		int32 First = NumberSuffixRoom;
		uint64 Magnitude = Value < 0 ? uint64(-Value) : uint64(Value);
		do { Digits[--First] = TCHAR('0' + Magnitude % 10); Magnitude /= 10; } while (Magnitude != 0);
		if (Value < 0) { Digits[--First] = TEXT('-'); }
		Out[0] = TEXT('_');
		const int32 Count = NumberSuffixRoom - First;
		std::memcpy(Out + 1, Digits + First, size_t(Count) * sizeof(TCHAR));
		return Count + 1;
	}
}

FString FName::GetPlainNameString() const { return FString(Table().Get(DisplayIndex)); }

FString FName::ToString() const
{
	FString Out;
	AppendString(Out);
	return Out;
}

void FName::ToString(FString& Out) const
{
	Out.Reset();
	AppendString(Out);
}

uint32 FName::ToString(TCHAR* Out, uint32 OutSize) const
{
	const std::u16string& Plain = Table().Get(DisplayIndex);
	checkf(Plain.size() + NumberSuffixRoom < OutSize, TEXT("FName::ToString: a buffer of %u characters is too small"), OutSize);
	std::memcpy(Out, Plain.data(), Plain.size() * sizeof(TCHAR));
	const uint32 Len = uint32(Plain.size()) + uint32(NumberSuffix(Number, Out + Plain.size()));
	Out[Len] = TEXT('\0');
	return Len;
}

void FName::AppendString(FString& Out) const
{
	const std::u16string& Plain = Table().Get(DisplayIndex);
	TCHAR Suffix[NumberSuffixRoom];
	const int32 SuffixLen = NumberSuffix(Number, Suffix);
	Out.Reserve(Out.Len() + int32(Plain.size()) + SuffixLen);
	Out.AppendChars(Plain.data(), int32(Plain.size()));
	Out.AppendChars(Suffix, SuffixLen);
}

int32 FName::Compare(const FName& Other) const
{
	if (ComparisonIndex != Other.ComparisonIndex)
	{
		const int32 Diff = FCString::Stricmp(Table().Get(DisplayIndex).c_str(), Table().Get(Other.DisplayIndex).c_str());
		if (Diff != 0) { return Diff; }
	}
	return Number - Other.Number;
}
