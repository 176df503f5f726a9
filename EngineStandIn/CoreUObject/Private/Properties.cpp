/*
 * Turns reflected property values into text and back, and builds, copies, compares and destroys
 * them in raw memory that a property describes. The text calls go through ExportText_Direct and
 * ImportText_Direct to a virtual ExportValueText or ImportValueText; an import returns the
 * position after what it consumed, or null. Arrays, sets and maps store their elements in an
 * FScriptArray that FScriptArrayHelper edits through the element's own property, so nesting works
 * by recursion. Sets and maps are plain lists searched from the front, and Rehash is what restores
 * their uniqueness after a parse. Struct, map and optional properties get their sizes and offsets
 * from StandInLinkProperty, which has to succeed before their values are touched. Comparing
 * against a null second value means comparing against the type's default.
 */
#include "ObjectRegistry.h"
#include "PropertyText.h"
#include "MissingImports.h"
#include "StandIn/Redirectors.h"
#include "UObject/ObjectRedirector.h"
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

using namespace UE::CoreUObject::Private;
namespace Text = UE::CoreUObject::Private::PropertyText;

IMPLEMENT_FIELD(FProperty)
IMPLEMENT_FIELD(FNumericProperty)
IMPLEMENT_FIELD(FInt8Property)
IMPLEMENT_FIELD(FInt16Property)
IMPLEMENT_FIELD(FIntProperty)
IMPLEMENT_FIELD(FInt64Property)
IMPLEMENT_FIELD(FUInt16Property)
IMPLEMENT_FIELD(FUInt32Property)
IMPLEMENT_FIELD(FUInt64Property)
IMPLEMENT_FIELD(FFloatProperty)
IMPLEMENT_FIELD(FDoubleProperty)
IMPLEMENT_FIELD(FByteProperty)
IMPLEMENT_FIELD(FBoolProperty)
IMPLEMENT_FIELD(FEnumProperty)
IMPLEMENT_FIELD(FStrProperty)
IMPLEMENT_FIELD(FNameProperty)
IMPLEMENT_FIELD(FTextProperty)
IMPLEMENT_FIELD(FObjectPropertyBase)
IMPLEMENT_FIELD(FObjectProperty)
IMPLEMENT_FIELD(FClassProperty)
IMPLEMENT_FIELD(FWeakObjectProperty)
IMPLEMENT_FIELD(FLazyObjectProperty)
IMPLEMENT_FIELD(FSoftObjectProperty)
IMPLEMENT_FIELD(FSoftClassProperty)
IMPLEMENT_FIELD(FInterfaceProperty)
IMPLEMENT_FIELD(FStructProperty)
IMPLEMENT_FIELD(FArrayProperty)
IMPLEMENT_FIELD(FSetProperty)
IMPLEMENT_FIELD(FMapProperty)
IMPLEMENT_FIELD(FOptionalProperty)
IMPLEMENT_FIELD(FDelegateProperty)
IMPLEMENT_FIELD(FMulticastDelegateProperty)
IMPLEMENT_FIELD(FMulticastInlineDelegateProperty)
IMPLEMENT_FIELD(FMulticastSparseDelegateProperty)
IMPLEMENT_FIELD(FFieldPathProperty)

namespace
{
	// Rounds up to a multiple of Alignment by division, so powers of two are not required: 13 with
	// alignment 8 gives (13 + 7) / 8 * 8 = 16. An alignment of 0 or 1 returns the value as it is,
	// which also keeps the division away from zero.
	int32 AlignUp(int32 Value, int32 Alignment) { return Alignment > 1 ? (Value + Alignment - 1) / Alignment * Alignment : Value; }

	// Joins the class's C++ prefix to its name for the type texts built below. A missing class
	// falls back to UObject, so a property without a class still yields a usable type.
	FString TypeNameOf(const UClass* Class)
	{
		return Class ? FString(Class->GetPrefixCPP()) + Class->GetName() : FString(TEXT("UObject"));
	}

	FString InterfaceNameOf(const UClass* Class)
	{
		return Class ? FString(TEXT("I")) + Class->GetName() : FString(TEXT("IInterface"));
	}

	/** A temporary value of a property, destroyed with the scope. */
	struct FScopedValue
	{
		// Gives the property zeroed, aligned memory with an initialized value in it, so callers
		// can compare against a default or use it as scratch space.
		explicit FScopedValue(const FProperty* InProperty) : Property(InProperty)
		{
			// aligned_alloc wants a size that is a multiple of the alignment, hence the rounding:
			// 20 bytes become 32. A property of size 0 still gets one block of 16.
			Memory = (uint8*)std::aligned_alloc(16, (size_t)AlignUp(FMath::Max(Property->GetSize(), 1), 16));
			// The bytes are cleared first so that padding, and anything InitializeValue leaves
			// alone, starts from zero.
			std::memset(Memory, 0, (size_t)FMath::Max(Property->GetSize(), 1));
			Property->InitializeValue(Memory);
		}
		// The value goes before its memory, since it may own allocations of its own that free
		// would not release.
		~FScopedValue() { Property->DestroyValue(Memory); std::free(Memory); }
		// A copy would share Memory, and both destructors would then destroy and free the same
		// value.
		FScopedValue(const FScopedValue&) = delete;
		FScopedValue& operator=(const FScopedValue&) = delete;
		// Borrowed: the property has to outlive this object, because the destructor calls it.
		const FProperty* Property;
		uint8* Memory;
	};

	/** Reads the text of an object reference: quoted, or up to ',' ')' or a blank outside '...'. */
	const TCHAR* ReadObjectToken(const TCHAR* Cursor, FString& Out)
	{
		// Leading blanks are skipped; the returned position rests on the delimiter, which is left
		// for the caller's list parser to judge. An empty token is a valid result here, and the
		// callers read it as None.
		Cursor = Text::SkipWhitespace(Cursor);
		if (*Cursor == TEXT('"')) { return Text::ReadQuotedString(Cursor, Out); }
		Out.Reset();
		// Tracks whether the cursor is between single quotes, as in Class'/Game/A.B', where a
		// comma, bracket or blank belongs to the path and must not end the token.
		bool bInQuote = false;
		while (*Cursor)
		{
			const TCHAR C = *Cursor;
			// The quote character itself stays in the token, because FindImportedObject needs it
			// to split the class from the path.
			if (C == TEXT('\'')) { bInQuote = !bInQuote; }
			else if (!bInQuote && (C == TEXT(',') || C == TEXT(')') || FChar::IsWhitespace(C))) { break; }
			Out += C;
			++Cursor;
		}
		// Text that ends inside a quote is a failure, not a shorter token.
		return bInQuote ? nullptr : Cursor;
	}
}

// ---------------------------------------------------------------------------------------------
// FProperty

FProperty::FProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags) : FField(InOwner, InName, InObjectFlags) {}

// Decides from the property's flags and the port flags whether the value takes part in a text
// export. The two tests are independent, so a property that is both transient and deprecated has
// to pass both.
bool FProperty::ShouldPort(uint32 PortFlags) const
{
	// Transient values are left out unless the caller is duplicating, copying or asks for them by
	// flag.
	if (HasAnyPropertyFlags(CPF_Transient) && (PortFlags & (PPF_Duplicate | PPF_Copy | PPF_IncludeTransient)) == 0) { return false; }
	// Deprecated values need their own flag or a duplication; a plain copy is not enough here,
	// unlike for transient ones.
	if (HasAnyPropertyFlags(CPF_Deprecated) && (PortFlags & (PPF_UseDeprecatedProperties | PPF_Duplicate)) == 0) { return false; }
	return true;
}

// Resets a value to its default in place. The order matters: initializing writes a fresh value
// over the memory, so whatever the old value owned has to be released first.
void FProperty::ClearValue_InContainer(void* Data, int32 ArrayIndex) const
{
	void* Value = ContainerPtrToValuePtr<void>(Data, ArrayIndex);
	DestroyValueInternal(Value);
	InitializeValueInternal(Value);
}

// A null B is passed on as null instead of being offset. An offset null would look like a real
// address, and the type's Identical could no longer take it as "compare with the default".
bool FProperty::Identical_InContainer(const void* A, const void* B, int32 ArrayIndex, uint32 PortFlags) const
{
	return Identical(ContainerPtrToValuePtr<void>(A, ArrayIndex), B ? ContainerPtrToValuePtr<void>(B, ArrayIndex) : nullptr, PortFlags);
}

// Returns false and appends nothing when the flags exclude the property, so the caller can tell a
// skipped value from one whose text is empty.
bool FProperty::ExportText_Direct(FString& ValueStr, const void* Data, const void* Delta, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	if (!ShouldPort(PortFlags)) { return false; }
	ExportValueText(ValueStr, Data, Delta, Parent, PortFlags, ExportRootScope);
	return true;
}

// Data and Delta are containers here and are moved to the element at Index first. A null Delta
// stays null, meaning there is nothing to compare with.
bool FProperty::ExportText_InContainer(int32 Index, FString& ValueStr, const void* Data, const void* Delta, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	return ExportText_Direct(ValueStr, ContainerPtrToValuePtr<void>(Data, Index), Delta ? ContainerPtrToValuePtr<void>(Delta, Index) : nullptr, Parent, PortFlags, ExportRootScope);
}

// Guards the virtual parser against null pointers, so the ImportValueText overrides can read
// Buffer at once. The element, key and value parsers of the containers come back through here.
const TCHAR* FProperty::ImportText_Direct(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const
{
	if (!Buffer || !PropertyPtr) { return nullptr; }
	return ImportValueText(Buffer, PropertyPtr, OwnerObject, PortFlags, ErrorText);
}

FString FProperty::GetCPPMacroType(FString& ExtendedTypeText) const
{
	ExtendedTypeText.Reset();
	return GetClass()->GetName().Replace(TEXT("F"), TEXT(""), ESearchCase::CaseSensitive).Replace(TEXT("Property"), TEXT(""), ESearchCase::CaseSensitive).ToUpper() + TEXT("PROPERTY");
}

// Compares the exact class and rejects null. The overrides call this first and rely on it: once it
// is true, their cast of Other to their own type is valid.
bool FProperty::SameType(const FProperty* Other) const { return Other && GetClass() == Other->GetClass(); }

// ---------------------------------------------------------------------------------------------
// Numbers

bool FNumericProperty::CanHoldValue(int64 Value) const
{
	// Finds out by a round trip: the value is written to a scratch number and read back. A byte
	// that keeps 44 of 300 reads back 44, so the answer is false.
	FScopedValue Probe(this);
	// The setter needs a non-const property, but the write goes to the probe's memory.
	const_cast<FNumericProperty*>(this)->SetIntPropertyValue(Probe.Memory, Value);
	return GetSignedIntPropertyValue(Probe.Memory) == Value;
}

// Appends the number as text, whether or not it equals DefaultValue; leaving out defaults is not
// decided at this level.
template <typename InTCppType>
void TProperty_Numeric<InTCppType>::ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	const InTCppType Value = *(const InTCppType*)PropertyValue;
	if constexpr (std::is_floating_point_v<InTCppType>)
	{
		// The exact form receives the value in its own width, while the ordinary form widens a
		// float to double first.
		ValueStr += (PortFlags & Text::PPF_StandInExactNumbers) ? Text::FormatFloatingPointExactly(Value) : Text::FormatFloatingPoint((double)Value);
	}
	else
	{
		// Whole numbers (node positions, widths) are written without the formatter: a graph's export has thousands.
		char Digits[24];
		// to_chars writes no terminator, so the end pointer bounds the loop. The longest 64-bit
		// text, -9223372036854775808, has 20 characters and fits in 24. int8 and uint8 come out as
		// numbers here, not as characters.
		const char* const End = std::to_chars(Digits, Digits + sizeof(Digits), Value).ptr;
		for (const char* Digit = Digits; Digit != End; ++Digit) { ValueStr.AppendChar(TCHAR(*Digit)); }
	}
}

// Compares by value, with zero standing in for a missing B.
template <typename InTCppType>
bool TProperty_Numeric<InTCppType>::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	const InTCppType Left = *(const InTCppType*)A;
	const InTCppType Right = B ? *(const InTCppType*)B : InTCppType();
	if constexpr (std::is_floating_point_v<InTCppType>)
	{
		// Exact mode compares the bytes. That makes 0.0 and -0.0 different and a NaN equal to its
		// own copy, where the == below says the opposite in both cases.
		if (PortFlags & (uint32)Text::PPF_StandInExactNumbers) { return std::memcmp(&Left, &Right, sizeof(InTCppType)) == 0; }
	}
	return Left == Right;
}

// Parses one number and returns the position after it; on failure the error is reported and Data
// is left untouched. Floating-point types go through strtod, whole numbers through a digit loop
// that clamps.
template <typename InTCppType>
const TCHAR* TProperty_Numeric<InTCppType>::ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const
{
	const TCHAR* Cursor = Text::SkipWhitespace(Buffer);
	if constexpr (std::is_floating_point_v<InTCppType>)
	{
		// Room for the longest "%f" text of a double (309 digits before the point).
		char Ascii[400];
		int32 Count = 0;
		// strtod works on narrow characters, so the plain ASCII run ahead is copied, including
		// whatever follows the number. The copy stops at the terminator, at a non-ASCII character
		// or at 399 characters.
		while (Count < (int32)sizeof(Ascii) - 1 && Cursor[Count] > 0 && Cursor[Count] < 128) { Ascii[Count] = (char)Cursor[Count]; ++Count; }
		Ascii[Count] = 0;
		char* End = nullptr;
		const double Value = std::strtod(Ascii, &End);
		// strtod leaves End at the start when it found no number at all.
		if (End == Ascii)
		{
			Text::ReportError(ErrorText, FString::Printf(TEXT("Illegal number for %s: %s"), *this->GetName(), Buffer));
			return nullptr;
		}
		*(InTCppType*)Data = (InTCppType)Value;
		// One source character became one byte in the copy, so the distance strtod moved also
		// holds for the original text.
		return Cursor + (End - Ascii);
	}
	else
	{
		bool bNegative = false;
		// Accepts one sign; the digit test that follows then refuses a sign standing alone.
		if (*Cursor == TEXT('+') || *Cursor == TEXT('-')) { bNegative = *Cursor == TEXT('-'); ++Cursor; }
		if (!FChar::IsDigit(*Cursor))
		{
			Text::ReportError(ErrorText, FString::Printf(TEXT("Illegal number for %s: %s"), *this->GetName(), Buffer));
			return nullptr;
		}
		// Digits beyond the type's range saturate, as the engine's text import clamps (NodePosX=99999999999999999999).
		uint64 Magnitude = 0;
		bool bSaturated = false;
		for (; FChar::IsDigit(*Cursor); ++Cursor)
		{
			const uint64 Digit = (uint64)(*Cursor - TEXT('0'));
			// Tests for overflow before it happens. With 1844674407370955161 gathered, a next
			// digit 5 gives the uint64 maximum and is accepted, while for 6 the limit drops to
			// ...160 and the flag is set. The loop keeps running after that, so the cursor still
			// ends behind the whole number.
			if (Magnitude > (std::numeric_limits<uint64>::max() - Digit) / 10) { bSaturated = true; }
			else { Magnitude = Magnitude * 10 + Digit; }
		}
		// The sign is applied to an unsigned magnitude, because the lowest signed value has no
		// positive counterpart in its own type.
		if constexpr (std::is_signed_v<InTCppType>)
		{
			const uint64 Largest = (uint64)std::numeric_limits<InTCppType>::max();
			// The negative side reaches one further than the positive. For int8, Largest is 127:
			// -128 has magnitude 128, which is not above 127 + 1, and is stored; -129 clamps to
			// -128. Without a minus, 200 clamps to 127.
			if (bNegative) { *(InTCppType*)Data = bSaturated || Magnitude > Largest + 1 ? std::numeric_limits<InTCppType>::min() : (InTCppType)(0 - Magnitude); }
			else { *(InTCppType*)Data = bSaturated || Magnitude > Largest ? std::numeric_limits<InTCppType>::max() : (InTCppType)Magnitude; }
		}
		else
		{
			const uint64 Largest = (uint64)std::numeric_limits<InTCppType>::max();
			// For unsigned types a minus wraps while large positives clamp: in a uint8, -1 becomes
			// 255 because the low byte of 0 - 1 is all ones, and 300 becomes 255 because it
			// exceeds the maximum.
			const uint64 Bits = bNegative ? (uint64)(0 - Magnitude) : (bSaturated || Magnitude > Largest ? Largest : Magnitude);
			*(InTCppType*)Data = (InTCppType)Bits;
		}
		// A fraction is not consumed: 3.7 stores 3 and returns the position of the point, which an
		// enclosing list then rejects as neither comma nor bracket.
		return Cursor;
	}
}

// The member bodies above are visible in this source only, so each number type in use has to be
// instantiated here for other sources to link against it.
template class TProperty_Numeric<int8>;
template class TProperty_Numeric<int16>;
template class TProperty_Numeric<int32>;
template class TProperty_Numeric<int64>;
template class TProperty_Numeric<uint8>;
template class TProperty_Numeric<uint16>;
template class TProperty_Numeric<uint32>;
template class TProperty_Numeric<uint64>;
template class TProperty_Numeric<float>;
template class TProperty_Numeric<double>;

namespace
{
	/** Enum values travel as their short names; a value that is not an entry travels as its number. */
	void ExportEnumValue(FString& ValueStr, const UEnum* Enum, int64 Value)
	{
		FString Name;
		// Without an enum, or for a value that has no entry, the number is written;
		// ImportEnumValue accepts that form, so such values survive a round trip.
		if (Enum && Enum->FindNameStringByValue(Name, Value)) { ValueStr += Name; }
		else { ValueStr += FString::Printf(TEXT("%lld"), (long long)Value); }
	}

	// Reads one token and tries it as an entry name, then as a number. OutValue is written on
	// success alone, and the caller narrows it to its storage.
	const TCHAR* ImportEnumValue(const TCHAR* Buffer, const UEnum* Enum, const FString& PropertyName, FOutputDevice* ErrorText, int64& OutValue)
	{
		const TCHAR* Cursor = Text::SkipWhitespace(Buffer);
		FString Token;
		const TCHAR* After = Text::ReadEnumToken(Cursor, Token);
		if (Token.IsEmpty())
		{
			Text::ReportError(ErrorText, FString::Printf(TEXT("%s: expected an enum name: %s"), *PropertyName, Buffer));
			return nullptr;
		}
		if (Enum)
		{
			const int64 Value = Enum->GetValueByNameString(Token);
			// INDEX_NONE is -1, which may also be the real value of an entry. The second lookup
			// asks whether the name exists, so an entry worth -1 is not taken for a miss.
			if (Value != INDEX_NONE || Enum->GetIndexByNameString(Token) != INDEX_NONE) { OutValue = Value; return After; }
		}
		// The fallback for numbers looks at the first character; a lone minus is refused by the
		// length test. It comes after the name lookup, so an entry's name wins over a reading as a
		// number.
		if (FChar::IsDigit(Token[0]) || (Token[0] == TEXT('-') && Token.Len() > 1))
		{
			OutValue = FCString::Atoi64(*Token);
			return After;
		}
		Text::ReportError(ErrorText, FString::Printf(TEXT("%s: %s is not an entry of %s"), *PropertyName, *Token, Enum ? *Enum->GetName() : TEXT("the enum")));
		return nullptr;
	}
}

// Without an enum this is a plain uint8. An enum class is named directly, and the other forms are
// wrapped in TEnumAsByte; in both cases CppType is preferred over the object's name when it is
// filled in.
FString FByteProperty::GetCPPType(FString* ExtendedTypeText, uint32 CPPExportFlags) const
{
	if (ExtendedTypeText) { ExtendedTypeText->Reset(); }
	if (!Enum) { return TEXT("uint8"); }
	if (Enum->GetCppForm() == UEnum::ECppForm::EnumClass) { return Enum->CppType.IsEmpty() ? Enum->GetName() : Enum->CppType; }
	return FString::Printf(TEXT("TEnumAsByte<%s>"), Enum->CppType.IsEmpty() ? *Enum->GetName() : *Enum->CppType);
}

bool FByteProperty::SameType(const FProperty* Other) const
{
	return FProperty::SameType(Other) && ((const FByteProperty*)Other)->Enum == Enum;
}

void FByteProperty::ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	// The enum decides the format: with one the value travels as a name, without one as a number.
	// ImportValueText makes the same choice, and the two have to stay in step.
	if (Enum) { ExportEnumValue(ValueStr, Enum, *(const uint8*)PropertyValue); }
	else { TProperty_Numeric<uint8>::ExportValueText(ValueStr, PropertyValue, DefaultValue, Parent, PortFlags, ExportRootScope); }
}

const TCHAR* FByteProperty::ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const
{
	if (!Enum) { return TProperty_Numeric<uint8>::ImportValueText(Buffer, Data, OwnerObject, PortFlags, ErrorText); }
	int64 Value = 0;
	const TCHAR* After = ImportEnumValue(Buffer, Enum, GetName(), ErrorText, Value);
	// The byte is written after a successful parse, so a bad name leaves the old value in place.
	if (After) { *(uint8*)Data = (uint8)Value; }
	return After;
}

// ---------------------------------------------------------------------------------------------
// Bool

FBoolProperty::FBoolProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags) : FProperty(InOwner, InName, InObjectFlags)
{
	// Starts as a native bool; a bitfield member is described by a later call to SetBoolSize.
	SetBoolSize(sizeof(bool), true);
}

// Sets how the flag lies in memory: the size of the field, the byte within it and the bits of that
// byte. ElementSize follows the field, so call this before offsets or sizes are taken from the
// property.
void FBoolProperty::SetBoolSize(uint32 Size, bool bIsNativeBool, uint32 BitMask)
{
	bNativeBool = bIsNativeBool;
	FieldSize = (uint8)Size;
	ElementSize = (int32)Size;
	ByteOffset = 0;
	if (bIsNativeBool)
	{
		// A native bool owns its whole byte, so the stored value is 1 but the field mask covers
		// all eight bits.
		ByteMask = 1;
		FieldMask = 0xFF;
	}
	else
	{
		// The mask may sit in any byte of the field; keep the byte and its mask.
		uint32 Mask = BitMask;
		// Shifts the mask down a byte at a time until it fits in one. For 0x40000 it passes 0x400
		// and ends at 0x04 with ByteOffset 2. Counting from the low byte up matches memory where
		// the low byte comes first.
		while (Mask > 0xFF) { Mask >>= 8; ++ByteOffset; }
		ByteMask = (uint8)Mask;
		FieldMask = (uint8)Mask;
	}
}

// Goes through the setter instead of clearing bytes, because a bitfield's byte may also hold bits
// that belong to other properties. CopyValuesInternal reads and writes flag by flag for the same
// reason.
void FBoolProperty::InitializeValueInternal(void* Dest) const
{
	for (int32 Index = 0; Index < ArrayDim; ++Index) { SetPropertyValue((uint8*)Dest + (SIZE_T)ElementSize * Index, false); }
}

void FBoolProperty::CopyValuesInternal(void* Dest, const void* Src, int32 Count) const
{
	for (int32 Index = 0; Index < Count; ++Index)
	{
		SetPropertyValue((uint8*)Dest + (SIZE_T)ElementSize * Index, GetPropertyValue((const uint8*)Src + (SIZE_T)ElementSize * Index));
	}
}

bool FBoolProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	return GetPropertyValue(A) == (B ? GetPropertyValue(B) : false);
}

FString FBoolProperty::GetCPPType(FString* ExtendedTypeText, uint32 CPPExportFlags) const
{
	if (ExtendedTypeText) { ExtendedTypeText->Reset(); }
	if (bNativeBool) { return TEXT("bool"); }
	// Names the integer type that carries the bitfield, chosen by its size in bytes; any size
	// other than 8, 4 or 2 counts as one byte.
	return FieldSize == 8 ? TEXT("uint64") : FieldSize == 4 ? TEXT("uint32") : FieldSize == 2 ? TEXT("uint16") : TEXT("uint8");
}

void FBoolProperty::ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	ValueStr += GetPropertyValue(PropertyValue) ? TEXT("True") : TEXT("False");
}

// Accepts more words than the export writes, in any letter case. The word has to match as a whole,
// and Data is set in the matching branch alone, so unknown words change nothing.
const TCHAR* FBoolProperty::ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const
{
	const TCHAR* Cursor = Text::SkipWhitespace(Buffer);
	FString Token;
	const TCHAR* After = Text::ReadIdentifier(Cursor, Token);
	static const TCHAR* const TrueWords[] = { TEXT("true"), TEXT("yes"), TEXT("on"), TEXT("1") };
	static const TCHAR* const FalseWords[] = { TEXT("false"), TEXT("no"), TEXT("off"), TEXT("0") };
	for (const TCHAR* Word : TrueWords) { if (Token.Equals(Word, ESearchCase::IgnoreCase)) { SetPropertyValue(Data, true); return After; } }
	for (const TCHAR* Word : FalseWords) { if (Token.Equals(Word, ESearchCase::IgnoreCase)) { SetPropertyValue(Data, false); return After; } }
	Text::ReportError(ErrorText, FString::Printf(TEXT("Illegal value for bool %s: %s"), *GetName(), Buffer));
	return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Enum

FEnumProperty::FEnumProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags) : FProperty(InOwner, InName, InObjectFlags) {}
// The underlying number property is owned by this one.
FEnumProperty::~FEnumProperty() { delete UnderlyingProp; }

// Makes a byte the storage type when none has been given yet. A later AddCppProperty replaces it,
// and an earlier one is kept, so the two calls may come in either order.
void FEnumProperty::SetEnum(UEnum* InEnum)
{
	Enum = InEnum;
	if (!UnderlyingProp) { AddCppProperty(new FByteProperty(this, FName(TEXT("UnderlyingType")), RF_NoFlags)); }
}

// Takes ownership of Inner and frees the previous underlying property, so do not pass the one
// already held. The element size is taken over too, which means the storage type has to be settled
// before values are laid out.
void FEnumProperty::AddCppProperty(FProperty* Inner)
{
	FNumericProperty* Numeric = CastField<FNumericProperty>(Inner);
	// CastField gives null for a property that is not a number, and the code below would
	// dereference it.
	checkf(Numeric, TEXT("The underlying property of enum property %s must be a number"), *GetName());
	delete UnderlyingProp;
	UnderlyingProp = Numeric;
	ElementSize = Numeric->ElementSize;
}

void FEnumProperty::InitializeValueInternal(void* Dest) const { std::memset(Dest, 0, (size_t)GetSize()); }

// The stored values are plain numbers, so moving bytes is enough; memmove also allows the two
// ranges to overlap.
void FEnumProperty::CopyValuesInternal(void* Dest, const void* Src, int32 Count) const { std::memmove(Dest, Src, (size_t)ElementSize * Count); }

bool FEnumProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	// The underlying property knows the width of the stored number, so this works for any storage
	// size. A missing B counts as 0.
	const int64 Left = UnderlyingProp->GetSignedIntPropertyValue(A);
	return Left == (B ? UnderlyingProp->GetSignedIntPropertyValue(B) : 0);
}

FString FEnumProperty::GetCPPType(FString* ExtendedTypeText, uint32 CPPExportFlags) const
{
	if (ExtendedTypeText) { ExtendedTypeText->Reset(); }
	if (!Enum) { return TEXT("uint8"); }
	return Enum->CppType.IsEmpty() ? Enum->GetName() : Enum->CppType;
}

bool FEnumProperty::SameType(const FProperty* Other) const
{
	return FProperty::SameType(Other) && ((const FEnumProperty*)Other)->Enum == Enum;
}

void FEnumProperty::ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	ExportEnumValue(ValueStr, Enum, UnderlyingProp->GetSignedIntPropertyValue(PropertyValue));
}

const TCHAR* FEnumProperty::ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const
{
	int64 Value = 0;
	const TCHAR* After = ImportEnumValue(Buffer, Enum, GetName(), ErrorText, Value);
	// Lets the underlying property write the number in its own width. This and the export need
	// UnderlyingProp, which SetEnum or AddCppProperty provides.
	if (After) { UnderlyingProp->SetIntPropertyValue(Data, Value); }
	return After;
}

// ---------------------------------------------------------------------------------------------
// Strings

bool FStrProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	const FString& Left = *(const FString*)A;
	// Letter case counts, so a change from abc to ABC is seen as a difference. A missing B equals
	// the empty string.
	return B ? Left.Equals(*(const FString*)B, ESearchCase::CaseSensitive) : Left.IsEmpty();
}

void FStrProperty::ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	// Quoted even when the text is simple, so that commas and brackets inside it cannot be taken
	// for list syntax on the way back.
	ValueStr += Text::QuoteString(*(const FString*)PropertyValue);
}

const TCHAR* FStrProperty::ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const
{
	// Parsed into a local string and moved over at the end, so a missing closing quote leaves the
	// stored string as it was.
	FString Value;
	const TCHAR* After = Text::ReadQuotedOrBare(Buffer, Value);
	if (!After)
	{
		Text::ReportError(ErrorText, FString::Printf(TEXT("%s: missing closing quote: %s"), *GetName(), Buffer));
		return nullptr;
	}
	*(FString*)Data = MoveTemp(Value);
	return After;
}

void FNameProperty::ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	const FString Name = ((const FName*)PropertyValue)->ToString();
	// Simple names are written bare to keep the text short; the import accepts both forms.
	ValueStr += Text::NameNeedsQuotes(Name) ? Text::QuoteString(Name) : Name;
}

const TCHAR* FNameProperty::ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const
{
	FString Value;
	const TCHAR* After = Text::ReadQuotedOrBare(Buffer, Value);
	// A text of NAME_SIZE characters or more is turned away here, before an FName is made from it.
	if (!After || Value.Len() >= NAME_SIZE)
	{
		Text::ReportError(ErrorText, FString::Printf(TEXT("%s: not a name: %s"), *GetName(), Buffer));
		return nullptr;
	}
	*(FName*)Data = FName(*Value);
	return After;
}

// Two texts are equal when their display string, namespace and key all agree. The same words under
// another key are a different text, because they can be translated separately. A missing B equals
// any text whose string is empty.
bool FTextProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	const FText& Left = *(const FText*)A;
	if (!B) { return Left.IsEmpty(); }
	const FText& Right = *(const FText*)B;
	return Left.ToString().Equals(Right.ToString(), ESearchCase::CaseSensitive)
		&& FTextInspector::GetNamespace(Left) == FTextInspector::GetNamespace(Right)
		&& FTextInspector::GetKey(Left) == FTextInspector::GetKey(Right);
}

void FTextProperty::ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	const FText& Value = *(const FText*)PropertyValue;
	const FString Key = FTextInspector::GetKey(Value);
	// The key decides the form: a text without one has no identity for translation to look up, so
	// it is written as invariant. With a key, the namespace, key and string are written in the
	// order the import reads them.
	if (Key.IsEmpty())
	{
		ValueStr += FString::Printf(TEXT("INVTEXT(%s)"), *Text::QuoteString(Value.ToString()));
		return;
	}
	ValueStr += FString::Printf(TEXT("NSLOCTEXT(%s, %s, %s)"), *Text::QuoteString(FTextInspector::GetNamespace(Value)), *Text::QuoteString(Key), *Text::QuoteString(Value.ToString()));
}

// Tries the three macro forms first and falls back to a quoted or bare string. Data is assigned
// after the whole form has been read, so malformed input leaves it unchanged.
const TCHAR* FTextProperty::ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const
{
	const TCHAR* Cursor = Text::SkipWhitespace(Buffer);
	struct FMacro { const TCHAR* Name; int32 Arguments; };
	// The number is how many quoted arguments the macro must have. Names are matched from the
	// cursor on, so LOCTEXT does not match inside NSLOCTEXT.
	static const FMacro Macros[] = { { TEXT("NSLOCTEXT"), 3 }, { TEXT("LOCTEXT"), 2 }, { TEXT("INVTEXT"), 1 } };
	for (const FMacro& Macro : Macros)
	{
		const int32 NameLength = FCString::Strlen(Macro.Name);
		// The name counts as a macro when an opening bracket follows it, with blanks allowed
		// between. Ordinary text that merely begins with such a word goes on to the plain string
		// reading below.
		if (FCString::Strnicmp(Cursor, Macro.Name, (SIZE_T)NameLength) != 0 || Text::SkipWhitespace(Cursor + NameLength)[0] != TEXT('(')) { continue; }
		const TCHAR* Arg = Text::SkipWhitespace(Cursor + NameLength) + 1;
		TArray<FString> Values;
		for (int32 Index = 0; Index < Macro.Arguments; ++Index)
		{
			Arg = Text::SkipWhitespace(Arg);
			FString Value;
			Arg = Text::ReadQuotedString(Arg, Value);
			if (!Arg) { break; }
			Values.Add(Value);
			Arg = Text::SkipWhitespace(Arg);
			// A comma is required between arguments but not after the last one, where the closing
			// bracket is tested once the loop is done. Setting Arg to null sends a missing comma
			// to the same error branch.
			if (Index + 1 < Macro.Arguments) { if (*Arg != TEXT(',')) { Arg = nullptr; break; } ++Arg; }
		}
		// The null test has to come first: a failed argument leaves Arg null. An extra argument
		// also ends up here, because a comma then stands where the bracket is expected.
		if (!Arg || *Arg != TEXT(')'))
		{
			Text::ReportError(ErrorText, FString::Printf(TEXT("%s: malformed %s: %s"), *GetName(), Macro.Name, Buffer));
			return nullptr;
		}
		// The arguments are namespace, key and source string. The two-argument form carries no
		// namespace, so an empty one is passed for it.
		if (Macro.Arguments == 3) { *(FText*)Data = FText::AsLocalizable_Advanced(*Values[0], *Values[1], *Values[2]); }
		else if (Macro.Arguments == 2) { *(FText*)Data = FText::AsLocalizable_Advanced(TEXT(""), *Values[0], *Values[1]); }
		else { *(FText*)Data = FText::AsCultureInvariant(Values[0]); }
		return Arg + 1;
	}
	// No macro matched, so the text is taken literally and becomes a text made from a plain
	// string.
	FString Value;
	const TCHAR* After = Text::ReadQuotedOrBare(Cursor, Value);
	if (!After)
	{
		Text::ReportError(ErrorText, FString::Printf(TEXT("%s: missing closing quote: %s"), *GetName(), Buffer));
		return nullptr;
	}
	*(FText*)Data = FText::FromString(Value);
	return After;
}

// ---------------------------------------------------------------------------------------------
// Object references

bool FObjectPropertyBase::SameType(const FProperty* Other) const
{
	// A reference to another class is another type, even when one class derives from the other.
	return FProperty::SameType(Other) && ((const FObjectPropertyBase*)Other)->PropertyClass == PropertyClass;
}

FString FObjectPropertyBase::GetExportPath(const UObject* Object, const UObject* Parent, const UObject* ExportRootScope, uint32 PortFlags)
{
	// The path depends on the object alone; Parent, scope and flags do not shorten it.
	return ExportPathOf(Object);
}

// Resolves the text of a reference to an object, or null. The text may be Class'Path', a full path
// starting with a slash, or a name relative to OwnerObject; a type may also be given by its short
// name. The result is checked against the class at the end, after redirectors have been followed.
UObject* FObjectPropertyBase::FindImportedObject(const FProperty* Property, UObject* OwnerObject, UClass* ObjectClass, UClass* RequiredMetaClass, const TCHAR* InText, uint32 PortFlags, bool bAllowLoad)
{
	FString Text(InText);
	UClass* SearchClass = ObjectClass;
	FString ClassText, PathText;
	if (SplitExportText(Text, ClassText, PathText))
	{
		// Class'Path': the class narrows the search.
		Text = MoveTemp(PathText);
		// The class part may itself be a full path or a short name, and the leading slash tells
		// them apart.
		UClass* Named = Cast<UClass>(ClassText.StartsWith(TEXT("/")) ? StaticFindObject(UClass::StaticClass(), nullptr, *ClassText) : FindTypeByShortName(UClass::StaticClass(), ClassText));
		// The named class may narrow the search but not widen it. One that is unknown or unrelated
		// to the required class is ignored, and the caller's class stays in force.
		if (Named && (!SearchClass || Named->IsChildOf(SearchClass))) { SearchClass = Named; }
	}
	Text = Text.TrimQuotes();
	if (Text.IsEmpty()) { return nullptr; }
	UObject* Found = nullptr;
	// Full paths are tried from cheap to costly: the object in memory, then a load if the caller
	// allows it, then a redirector on the way to the path.
	if (Text.StartsWith(TEXT("/")))
	{
		// Searched without a class, so an object of the wrong class is found here and rejected at
		// the end. A redirector standing at the path is found as well and can be followed.
		Found = StaticFindObject(nullptr, nullptr, *Text);
		if (!Found && bAllowLoad) { Found = StaticLoadObject(SearchClass ? SearchClass : UObject::StaticClass(), nullptr, *Text, nullptr, LOAD_NoWarn | LOAD_Quiet); }
		if (!Found) { Found = FindThroughRedirector(Text); }
	}
	else
	{
		// Walks from the owner outwards through its outers and stops at the first hit, so the
		// nearest object wins when a name occurs at several levels.
		for (UObject* Scope = OwnerObject; Scope && !Found; Scope = Scope->GetOuter())
		{
			Found = FindObjectBelow(nullptr, Scope, Text, false);
		}
		// Short names are looked up globally for types alone, that is when the wanted class is a
		// UField or derives from it. Other objects have to be reachable from the owner or named by
		// path.
		if (!Found && SearchClass && SearchClass->IsChildOf(UField::StaticClass()))
		{
			Found = FindTypeByShortName(SearchClass, Text);
		}
	}
	// A reference leads through a moved asset's redirector, as the loader's imports do, unless it names one.
	if (Found && SearchClass != UObjectRedirector::StaticClass()) { Found = UE::StandIn::FollowRedirectors(Found); }
	// The one place that enforces the class; with no class to search for, any object passes.
	return Found && (!SearchClass || Found->IsA(SearchClass)) ? Found : nullptr;
}

// Reads one reference and moves Buffer past it. True with a null OutObject means the text said
// None or was empty, or that the miss was recorded; false means the text could not be used.
bool FObjectPropertyBase::ParseObjectPropertyValue(const FProperty* Property, UObject* OwnerObject, UClass* RequiredClass, uint32 PortFlags, const TCHAR*& Buffer, UObject*& OutObject, bool bAllowLoad)
{
	FString Token;
	const TCHAR* After = ReadObjectToken(Buffer, Token);
	if (!After) { return false; }
	// Buffer moves before the lookup, so it has moved even when the lookup fails. The callers pass
	// a copy of their pointer and keep the original for the error message.
	Buffer = After;
	if (Token.IsEmpty() || Token.Equals(TEXT("None"), ESearchCase::IgnoreCase))
	{
		OutObject = nullptr;
		return true;
	}
	UObject* Found = FindImportedObject(Property, OwnerObject, RequiredClass, nullptr, *Token, PortFlags, bAllowLoad);
	if (!Found)
	{
		// A package being read loads without a reference it cannot resolve; its reader names the miss.
		FMissingImports* Missing = FMissingImports::Current();
		// With no package read in progress there is nowhere to record the miss, so it becomes a
		// failure. Otherwise the token is noted, null is stored and parsing goes on behind the
		// reference.
		if (!Missing) { return false; }
		Missing->Note(Token);
	}
	OutObject = Found;
	return true;
}

void FObjectPropertyBase::ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	ValueStr += GetExportPath(GetObjectPropertyValue(PropertyValue), Parent, ExportRootScope, (uint32)PortFlags);
}

const TCHAR* FObjectPropertyBase::ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const
{
	const TCHAR* Cursor = Buffer;
	UObject* Object = nullptr;
	// The virtual GetRequiredImportClass supplies the class to check, which lets derived reference
	// types share this parser.
	if (!ParseObjectPropertyValue(this, OwnerObject, GetRequiredImportClass(), (uint32)PortFlags, Cursor, Object))
	{
		Text::ReportError(ErrorText, FString::Printf(TEXT("Invalid object reference for %s: %s"), *GetName(), Buffer));
		return nullptr;
	}
	SetObjectPropertyValue(Data, Object);
	return Cursor;
}

bool FObjectProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	// Compares identity: two different objects with the same content are not equal. A missing B
	// counts as a null reference.
	return GetObjectPropertyValue(A) == (B ? GetObjectPropertyValue(B) : nullptr);
}

FString FObjectProperty::GetCPPType(FString* ExtendedTypeText, uint32 CPPExportFlags) const
{
	if (ExtendedTypeText) { ExtendedTypeText->Reset(); }
	const FString Name = TypeNameOf(PropertyClass);
	// The TObjectPtr form needs the property's flag and is suppressed when the caller asks for
	// none; the raw pointer is the fallback.
	if (HasAnyPropertyFlags(CPF_TObjectPtr) && (CPPExportFlags & CPPF_NoTObjectPtr) == 0) { return FString::Printf(TEXT("TObjectPtr<%s>"), *Name); }
	return Name + TEXT("*");
}

namespace
{
	/** Hands the referenced object to Visitor and stores what it leaves there (strong, weak or lazy alike). */
	void VisitReferenceOf(const FObjectPropertyBase& Property, void* Value, TFunctionRef<void(UObject*& Reference)> Visitor)
	{
		// Weak and lazy references do not store a plain pointer a visitor could change, so it gets
		// a local one. Null references are not shown to it at all.
		UObject* Object = Property.GetObjectPropertyValue(Value);
		if (!Object) { return; }
		UObject* Before = Object;
		Visitor(Object);
		// Writes back when the visitor put something else there, null included, and leaves the
		// stored reference alone otherwise.
		if (Object != Before) { Property.SetObjectPropertyValue(Value, Object); }
	}
}

void FObjectProperty::VisitObjectReferences(void* Value, TFunctionRef<void(UObject*& Reference)> Visitor) const { VisitReferenceOf(*this, Value, Visitor); }

FString FClassProperty::GetCPPType(FString* ExtendedTypeText, uint32 CPPExportFlags) const
{
	if (ExtendedTypeText) { ExtendedTypeText->Reset(); }
	// The wrapper flag with a meta class is the most specific form and wins over the pointer flag.
	// A wrapper without a meta class falls through to the plainer forms.
	if (HasAnyPropertyFlags(CPF_UObjectWrapper) && MetaClass) { return FString::Printf(TEXT("TSubclassOf<%s>"), *TypeNameOf(MetaClass)); }
	if (HasAnyPropertyFlags(CPF_TObjectPtr)) { return TEXT("TObjectPtr<UClass>"); }
	return TEXT("UClass*");
}

bool FClassProperty::SameType(const FProperty* Other) const
{
	return FObjectProperty::SameType(Other) && ((const FClassProperty*)Other)->MetaClass == MetaClass;
}

// The text names a class, so the parser is asked for a UClass, and whether that class derives from
// MetaClass is checked here afterwards.
const TCHAR* FClassProperty::ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const
{
	const TCHAR* Cursor = Buffer;
	UObject* Object = nullptr;
	if (!ParseObjectPropertyValue(this, OwnerObject, UClass::StaticClass(), (uint32)PortFlags, Cursor, Object))
	{
		Text::ReportError(ErrorText, FString::Printf(TEXT("Invalid class reference for %s: %s"), *GetName(), Buffer));
		return nullptr;
	}
	UClass* Class = Cast<UClass>(Object);
	// A null object passes, because None is a valid value. Otherwise the object must be a class
	// and, where a MetaClass is set, derive from it.
	if (Object && (!Class || (MetaClass && !Class->IsChildOf(MetaClass))))
	{
		Text::ReportError(ErrorText, FString::Printf(TEXT("Invalid object '%s' specified for property '%s'"), *Object->GetPathName(), *GetName()));
		return nullptr;
	}
	SetObjectPropertyValue(Data, Class);
	return Cursor;
}

void FWeakObjectProperty::VisitObjectReferences(void* Value, TFunctionRef<void(UObject*& Reference)> Visitor) const { VisitReferenceOf(*this, Value, Visitor); }

void FLazyObjectProperty::VisitObjectReferences(void* Value, TFunctionRef<void(UObject*& Reference)> Visitor) const { VisitReferenceOf(*this, Value, Visitor); }

bool FWeakObjectProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	// Compares what the two references resolve to, not their stored form. FLazyObjectProperty does
	// the same.
	return GetObjectPropertyValue(A) == (B ? GetObjectPropertyValue(B) : nullptr);
}

FString FWeakObjectProperty::GetCPPType(FString* ExtendedTypeText, uint32 CPPExportFlags) const
{
	if (ExtendedTypeText) { ExtendedTypeText->Reset(); }
	return FString::Printf(TEXT("TWeakObjectPtr<%s>"), *TypeNameOf(PropertyClass));
}

bool FLazyObjectProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	return GetObjectPropertyValue(A) == (B ? GetObjectPropertyValue(B) : nullptr);
}

FString FLazyObjectProperty::GetCPPType(FString* ExtendedTypeText, uint32 CPPExportFlags) const
{
	if (ExtendedTypeText) { ExtendedTypeText->Reset(); }
	return FString::Printf(TEXT("TLazyObjectPtr<%s>"), *TypeNameOf(PropertyClass));
}

// Compares paths, so neither target has to be loaded. A missing B equals the null path.
bool FSoftObjectProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	const FSoftObjectPath& Left = ((const FSoftObjectPtr*)A)->ToSoftObjectPath();
	return B ? Left == ((const FSoftObjectPtr*)B)->ToSoftObjectPath() : Left.IsNull();
}

FString FSoftObjectProperty::GetCPPType(FString* ExtendedTypeText, uint32 CPPExportFlags) const
{
	if (ExtendedTypeText) { ExtendedTypeText->Reset(); }
	return FString::Printf(TEXT("TSoftObjectPtr<%s>"), *TypeNameOf(PropertyClass));
}

void FSoftObjectProperty::ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	const FSoftObjectPath& Path = ((const FSoftObjectPtr*)PropertyValue)->ToSoftObjectPath();
	// A null path is written as None, the word the import turns back into an empty reference.
	ValueStr += Path.IsNull() ? FString(TEXT("None")) : ReferenceToken(Path.ToString());
}

// Accepts None, a full path or a relative name. A path is stored as text without looking for its
// target; a relative name has to resolve to an object that is already there.
const TCHAR* FSoftObjectProperty::ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const
{
	FString Token;
	const TCHAR* After = ReadObjectToken(Buffer, Token);
	if (!After)
	{
		Text::ReportError(ErrorText, FString::Printf(TEXT("%s: unterminated path: %s"), *GetName(), Buffer));
		return nullptr;
	}
	FSoftObjectPtr& Value = *(FSoftObjectPtr*)Data;
	if (Token.IsEmpty() || Token.Equals(TEXT("None"), ESearchCase::IgnoreCase))
	{
		Value.Reset();
		return After;
	}
	// Drops the quotes and a leading class, so Class'/Game/A.A' is reduced to /Game/A.A before the
	// slash is tested.
	const FString Path = FPackageName::ExportTextPathToObjectPath(Token.TrimQuotes());
	if (Path.StartsWith(TEXT("/")))
	{
		// A soft reference may name an asset that is not loaded, or not there at all.
		Value = FSoftObjectPath(Path);
		return After;
	}
	// Called with loading switched off: a name without a path says nothing about what to load.
	if (UObject* Found = FindImportedObject(this, OwnerObject, PropertyClass, nullptr, *Path, (uint32)PortFlags, false))
	{
		Value = Found;
		return After;
	}
	Text::ReportError(ErrorText, FString::Printf(TEXT("Invalid soft reference for %s: %s"), *GetName(), Buffer));
	return nullptr;
}

FString FSoftClassProperty::GetCPPType(FString* ExtendedTypeText, uint32 CPPExportFlags) const
{
	if (ExtendedTypeText) { ExtendedTypeText->Reset(); }
	return FString::Printf(TEXT("TSoftClassPtr<%s>"), *TypeNameOf(MetaClass));
}

bool FSoftClassProperty::SameType(const FProperty* Other) const
{
	return FSoftObjectProperty::SameType(Other) && ((const FSoftClassProperty*)Other)->MetaClass == MetaClass;
}

bool FInterfaceProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	const FScriptInterface& Left = *(const FScriptInterface*)A;
	// The object alone decides; the interface pointer beside it is derived from the object and its
	// class, so it adds nothing to the comparison.
	return B ? Left.GetObject() == ((const FScriptInterface*)B)->GetObject() : Left.GetObject() == nullptr;
}

FString FInterfaceProperty::GetCPPType(FString* ExtendedTypeText, uint32 CPPExportFlags) const
{
	if (ExtendedTypeText) { ExtendedTypeText->Reset(); }
	return FString::Printf(TEXT("TScriptInterface<%s>"), *InterfaceNameOf(InterfaceClass));
}

bool FInterfaceProperty::SameType(const FProperty* Other) const
{
	return FProperty::SameType(Other) && ((const FInterfaceProperty*)Other)->InterfaceClass == InterfaceClass;
}

void FInterfaceProperty::ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	ValueStr += ExportPathOf(((const FScriptInterface*)PropertyValue)->GetObject());
}

const TCHAR* FInterfaceProperty::ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const
{
	const TCHAR* Cursor = Buffer;
	UObject* Object = nullptr;
	// Parsed as any UObject, because the classes that implement an interface need not share a
	// closer base. The interface test follows, and a null object skips it.
	if (!FObjectPropertyBase::ParseObjectPropertyValue(this, OwnerObject, UObject::StaticClass(), (uint32)PortFlags, Cursor, Object)
		|| (Object && InterfaceClass && !Object->GetClass()->ImplementsInterface(InterfaceClass)))
	{
		Text::ReportError(ErrorText, FString::Printf(TEXT("Invalid interface reference for %s: %s"), *GetName(), Buffer));
		return nullptr;
	}
	FScriptInterface& Value = *(FScriptInterface*)Data;
	// The two halves have to be set together. The interface part may lie at another address than
	// the object itself, so it is asked from the object's class; a null object gets a null
	// interface.
	Value.SetObject(Object);
	Value.SetInterface(Object && InterfaceClass ? Object->GetClass()->GetInterfaceAddress(Object, InterfaceClass) : nullptr);
	return Cursor;
}

// ---------------------------------------------------------------------------------------------
// Structs

int32 FStructProperty::GetMinAlignment() const { return Struct ? Struct->GetMinAlignment() : 1; }

// Links the struct first, because its size is read right afterwards. Without a struct the size is
// unknown and the link fails, which also fails any container holding this property.
bool FStructProperty::StandInLinkProperty()
{
	if (!Struct) { return false; }
	Struct->StandInLink();
	ElementSize = Struct->GetStructureSize();
	return true;
}

// Initializing and destroying cover the static array through ArrayDim, while copying follows the
// count it is given.
void FStructProperty::InitializeValueInternal(void* Dest) const { Struct->InitializeStruct(Dest, ArrayDim); }
void FStructProperty::DestroyValueInternal(void* Dest) const { Struct->DestroyStruct(Dest, ArrayDim); }
void FStructProperty::CopyValuesInternal(void* Dest, const void* Src, int32 Count) const { Struct->CopyScriptStruct(Dest, Src, Count); }

bool FStructProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	if (B) { return Struct->CompareScriptStruct(A, B, PortFlags); }
	// A struct's default need not be all zeros, so a freshly initialized one is built to compare
	// with.
	FScopedValue Default(this);
	return Struct->CompareScriptStruct(A, Default.Memory, PortFlags);
}

FString FStructProperty::GetCPPType(FString* ExtendedTypeText, uint32 CPPExportFlags) const
{
	if (ExtendedTypeText) { ExtendedTypeText->Reset(); }
	return Struct ? Struct->GetStructCPPName() : FString(TEXT("FUnknownStruct"));
}

bool FStructProperty::SameType(const FProperty* Other) const
{
	return FProperty::SameType(Other) && ((const FStructProperty*)Other)->Struct == Struct;
}

// Links first so that the property list is filled, then stops at the first member that holds a
// reference. Members that are structs or containers answer for themselves.
bool FStructProperty::ContainsObjectReference() const
{
	if (!Struct) { return false; }
	Struct->StandInLink();
	for (FProperty* Property : Struct->StandInAllProperties) { if (Property->ContainsObjectReference()) { return true; } }
	return false;
}

// Treats the value as the container of the struct's members. Members without references are
// skipped, and a static array member is visited once per element.
void FStructProperty::VisitObjectReferences(void* Value, TFunctionRef<void(UObject*& Reference)> Visitor) const
{
	for (FProperty* Property : Struct->StandInAllProperties)
	{
		if (!Property->ContainsObjectReference()) { continue; }
		for (int32 Index = 0; Index < Property->ArrayDim; ++Index) { Property->VisitObjectReferences(Property->ContainerPtrToValuePtr<void>(Value, Index), Visitor); }
	}
}

void FStructProperty::ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	Struct->ExportText(ValueStr, PropertyValue, DefaultValue, Parent, PortFlags, ExportRootScope);
}

const TCHAR* FStructProperty::ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const
{
	return Struct->ImportText(Buffer, Data, OwnerObject, PortFlags, ErrorText, GetName());
}

// ---------------------------------------------------------------------------------------------
// Container element lists

FScriptArrayHelper::FScriptArrayHelper(const FArrayProperty* InProperty, const void* InArray)
	: FScriptArrayHelper(InProperty->Inner, InArray)
{
}

// The helper is a view: it borrows the array and owns no elements, so making one for a single call
// is cheap. The const is cast away to let one type serve reading and editing; callers with const
// data must keep to reading.
FScriptArrayHelper::FScriptArrayHelper(FProperty* InInner, const void* InArray)
	: Inner(InInner), Array((FScriptArray*)const_cast<void*>(InArray)), ElementSize(InInner->GetSize())
{
}

// For lists that have no array property of their own, such as the elements of a set or the pairs
// of a map.
FScriptArrayHelper FScriptArrayHelper::CreateHelperFormInnerProperty(FProperty* InInnerProperty, const void* InArray)
{
	return FScriptArrayHelper(InInnerProperty, InArray);
}

uint8* FScriptArrayHelper::GetRawPtr(int32 Index)
{
	// Index 0 is allowed on an empty array, so the start of the list can be asked for before
	// anything is in it; the result may then be null.
	checkf(Index >= 0 && (Index < Array->ArrayNum || Index == 0), TEXT("Array index %d out of bounds (%d elements)"), Index, Array->ArrayNum);
	return (uint8*)Array->Data + (SIZE_T)ElementSize * Index;
}

// Moves the elements into a block for NewMax of them. NewMax must not be below ArrayNum, since
// every live element gets a place in the new block. Pointers from GetRawPtr are stale afterwards.
void FScriptArrayHelper::Reallocate(int32 NewMax)
{
	// Elements are not assumed to survive a byte copy (strings keep pointers into themselves): each one is
	// constructed at its new place, copied and destroyed at the old one.
	uint8* NewData = NewMax > 0 ? (uint8*)std::malloc((size_t)ElementSize * (size_t)NewMax) : nullptr;
	// A size of 0 legitimately leaves no block; for any other size null means the allocation
	// failed.
	check(NewMax == 0 || NewData);
	uint8* OldData = (uint8*)Array->Data;
	for (int32 Index = 0; Index < Array->ArrayNum; ++Index)
	{
		uint8* To = NewData + (SIZE_T)ElementSize * Index;
		uint8* From = OldData + (SIZE_T)ElementSize * Index;
		// The new slot has to hold a constructed value before CopySingleValue assigns to it, and
		// it is raw memory until then.
		std::memset(To, 0, (size_t)ElementSize);
		Inner->InitializeValue(To);
		Inner->CopySingleValue(To, From);
		Inner->DestroyValue(From);
	}
	// Freed after the loop, because the old elements are still being read and destroyed in it.
	std::free(OldData);
	Array->Data = NewData;
	Array->ArrayMax = NewMax;
}

// Appends Count initialized elements and returns the index of the first. Growing may move the
// list, so fetch element pointers after this call.
int32 FScriptArrayHelper::AddValues(int32 Count)
{
	check(Count >= 0);
	const int32 OldNum = Array->ArrayNum;
	// Grows by half plus 4 so that repeated appends seldom reallocate: an empty array gets room
	// for 4, and a full one of 10 goes to 19. A larger request is met exactly.
	if (OldNum + Count > Array->ArrayMax) { Reallocate(FMath::Max(OldNum + Count, Array->ArrayMax + Array->ArrayMax / 2 + 4)); }
	for (int32 Index = 0; Index < Count; ++Index)
	{
		uint8* Element = (uint8*)Array->Data + (SIZE_T)ElementSize * (OldNum + Index);
		std::memset(Element, 0, (size_t)ElementSize);
		Inner->InitializeValue(Element);
	}
	// The count rises last, so Reallocate above moved just the old elements and did not touch
	// slots that were still raw.
	Array->ArrayNum = OldNum + Count;
	return OldNum;
}

// Opens a gap by appending and shifting. Inserting 2 at index 1 of [a, b, c] grows it to 5, copies
// c to 4 and b to 3, then resets slots 1 and 2.
void FScriptArrayHelper::InsertValues(int32 Index, int32 Count)
{
	check(Index >= 0 && Index <= Num() && Count >= 0);
	const int32 OldNum = Num();
	AddValues(Count);
	// Runs from the back, because the ranges overlap and a forward pass would overwrite elements
	// not yet copied.
	for (int32 To = OldNum + Count - 1; To >= Index + Count; --To) { Inner->CopySingleValue(GetRawPtr(To), GetRawPtr(To - Count)); }
	// The gap still holds old values in slots that existed before; those beyond the old end were
	// initialized by AddValues and need no reset.
	for (int32 Slot = Index; Slot < Index + Count && Slot < OldNum; ++Slot) { Inner->ClearValue(GetRawPtr(Slot)); }
}

// Closes the gap by copying later elements down, then destroys the tail. Removing 2 at index 1
// from [a, b, c, d] copies d to slot 1 and destroys slots 2 and 3. The capacity stays as it was.
void FScriptArrayHelper::RemoveValues(int32 Index, int32 Count)
{
	check(Index >= 0 && Count >= 0 && Index + Count <= Num());
	for (int32 To = Index; To + Count < Num(); ++To) { Inner->CopySingleValue(GetRawPtr(To), GetRawPtr(To + Count)); }
	for (int32 Slot = Num() - Count; Slot < Num(); ++Slot) { Inner->DestroyValue(GetRawPtr(Slot)); }
	// Lowered after the tail is destroyed, because GetRawPtr checks its index against the count.
	Array->ArrayNum -= Count;
}

void FScriptArrayHelper::EmptyValues(int32 Slack)
{
	for (int32 Slot = 0; Slot < Num(); ++Slot) { Inner->DestroyValue(GetRawPtr(Slot)); }
	// Set before the reallocation, which would otherwise copy and destroy elements that are
	// already gone.
	Array->ArrayNum = 0;
	// A Slack of 0 releases the block; a capacity that already equals Slack is kept for reuse.
	if (Array->ArrayMax != Slack) { Reallocate(Slack); }
}

void FScriptArrayHelper::Resize(int32 NewNum)
{
	check(NewNum >= 0);
	if (NewNum > Num()) { AddValues(NewNum - Num()); }
	else if (NewNum < Num()) { RemoveValues(NewNum, Num() - NewNum); }
}

// Makes Index valid by appending as many elements as are missing: index 5 in a list of 3 adds 3.
// Returns whether the list grew.
bool FScriptArrayHelper::ExpandForIndex(int32 Index)
{
	if (Index < Num()) { return false; }
	AddValues(Index - Num() + 1);
	return true;
}

void FScriptArrayHelper::SwapValues(int32 A, int32 B)
{
	if (A == B) { return; }
	// Swaps by copying through a temporary rather than exchanging bytes, for the same reason that
	// Reallocate copies.
	FScopedValue Temp(Inner);
	Inner->CopySingleValue(Temp.Memory, GetRawPtr(A));
	Inner->CopySingleValue(GetRawPtr(A), GetRawPtr(B));
	Inner->CopySingleValue(GetRawPtr(B), Temp.Memory);
}

// Takes over the other array's block without copying elements, and leaves the other one empty so
// that its own cleanup does not destroy them too. Both arrays must have the same element type,
// because nothing here checks it.
void FScriptArrayHelper::MoveAssign(void* InOtherArray)
{
	FScriptArray* Other = (FScriptArray*)InOtherArray;
	// Moving an array onto itself would otherwise empty it first and lose its content.
	if (Other == Array) { return; }
	EmptyValues();
	*Array = *Other;
	*Other = FScriptArray();
}

namespace
{
	/** Parses "(a,b,...)" into Helper (already empty); the position after ')' or null. */
	const TCHAR* ImportElementList(const TCHAR* Buffer, FScriptArrayHelper& Helper, FProperty* Inner, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText, const FString& PropertyName)
	{
		const TCHAR* Cursor = Text::SkipWhitespace(Buffer);
		if (*Cursor != TEXT('('))
		{
			Text::ReportError(ErrorText, FString::Printf(TEXT("%s: missing opening parenthesis: %s"), *PropertyName, Buffer));
			return nullptr;
		}
		Cursor = Text::SkipWhitespace(Cursor + 1);
		// An empty list is handled before the loop, which expects an element at the cursor.
		if (*Cursor == TEXT(')')) { return Cursor + 1; }
		for (;;)
		{
			// The element is added first so the parser has an initialized value to write to. On
			// failure it stays in Helper with those before it, and the caller has to empty the
			// list.
			const int32 Index = Helper.AddValue();
			const TCHAR* After = Inner->ImportText_Direct(Cursor, Helper.GetRawPtr(Index), OwnerObject, PortFlags, ErrorText);
			if (!After) { return nullptr; }
			Cursor = Text::SkipWhitespace(After);
			// A comma commits to another element, so in a list of numbers "(1,)" fails at the
			// bracket. The map and delegate list parsers below accept a comma before the closing
			// bracket.
			if (*Cursor == TEXT(',')) { Cursor = Text::SkipWhitespace(Cursor + 1); continue; }
			if (*Cursor == TEXT(')')) { return Cursor + 1; }
			Text::ReportError(ErrorText, FString::Printf(TEXT("%s: expected ',' or ')' at: %s"), *PropertyName, Cursor));
			return nullptr;
		}
	}

	void ExportElementList(FString& ValueStr, FScriptArrayHelper& Helper, FProperty* Inner, UObject* Parent, int32 PortFlags, UObject* ExportRootScope)
	{
		ValueStr += TEXT("(");
		for (int32 Index = 0; Index < Helper.Num(); ++Index)
		{
			if (Index > 0) { ValueStr += TEXT(","); }
			// No default is passed, so elements are written without being compared to another
			// list.
			Inner->ExportTextItem_Direct(ValueStr, Helper.GetRawPtr(Index), nullptr, Parent, PortFlags, ExportRootScope);
		}
		ValueStr += TEXT(")");
	}

	void CopyElementList(FScriptArrayHelper& Dest, FScriptArrayHelper& Src, FProperty* Inner)
	{
		// Resizing first gives each source element a constructed target; surplus targets are
		// destroyed, and the rest are assigned over.
		Dest.Resize(Src.Num());
		for (int32 Index = 0; Index < Src.Num(); ++Index) { Inner->CopySingleValue(Dest.GetRawPtr(Index), Src.GetRawPtr(Index)); }
	}
}

// ---------------------------------------------------------------------------------------------
// Arrays

FArrayProperty::FArrayProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags) : TProperty<FScriptArray, FProperty>(InOwner, InName, InObjectFlags) {}
// The element property is owned here. The set, map and optional properties own theirs in the same
// way.
FArrayProperty::~FArrayProperty() { delete Inner; }

void FArrayProperty::AddCppProperty(FProperty* Property) { delete Inner; Inner = Property; }
// Fails until an element property is set and can itself be linked, since its size is the list's
// stride.
bool FArrayProperty::StandInLinkProperty() { return Inner && Inner->StandInLinkProperty(); }

void FArrayProperty::InitializeValueInternal(void* Dest) const
{
	// Constructs empty arrays in place without reading the memory, so a live value has to be
	// destroyed before this runs.
	for (int32 Index = 0; Index < ArrayDim; ++Index) { ::new ((FScriptArray*)Dest + Index) FScriptArray(); }
}

void FArrayProperty::DestroyValueInternal(void* Dest) const
{
	for (int32 Index = 0; Index < ArrayDim; ++Index)
	{
		FScriptArrayHelper Helper(this, (FScriptArray*)Dest + Index);
		Helper.EmptyValues();
	}
}

void FArrayProperty::CopyValuesInternal(void* Dest, const void* Src, int32 Count) const
{
	for (int32 Index = 0; Index < Count; ++Index)
	{
		FScriptArrayHelper To(this, (FScriptArray*)Dest + Index);
		FScriptArrayHelper From(this, (const FScriptArray*)Src + Index);
		CopyElementList(To, From, Inner);
	}
}

// Order counts for arrays: elements are compared pairwise by index after the counts agree. A
// missing B equals the empty array.
bool FArrayProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	FScriptArrayHelper Left(this, A);
	if (!B) { return Left.Num() == 0; }
	FScriptArrayHelper Right(this, B);
	if (Left.Num() != Right.Num()) { return false; }
	for (int32 Index = 0; Index < Left.Num(); ++Index)
	{
		if (!Inner->Identical(Left.GetRawPtr(Index), Right.GetRawPtr(Index), PortFlags)) { return false; }
	}
	return true;
}

// The bare template name is returned and the arguments go to ExtendedTypeText. For an array of
// sets of plain bytes, the inner property gives TSet and <uint8>, which become <TSet<uint8>>.
FString FArrayProperty::GetCPPType(FString* ExtendedTypeText, uint32 CPPExportFlags) const
{
	if (ExtendedTypeText)
	{
		FString InnerExtended;
		const FString InnerType = Inner->GetCPPType(&InnerExtended, CPPExportFlags);
		*ExtendedTypeText = FString::Printf(TEXT("<%s%s>"), *InnerType, *InnerExtended);
	}
	return TEXT("TArray");
}

FString FArrayProperty::GetCPPMacroType(FString& ExtendedTypeText) const { ExtendedTypeText = Inner->GetCPPType(); return TEXT("TARRAY"); }

bool FArrayProperty::SameType(const FProperty* Other) const
{
	// The other side's Inner may be null, since SameType rejects null; this side's has to be
	// tested before the call.
	return FProperty::SameType(Other) && Inner && Inner->SameType(((const FArrayProperty*)Other)->Inner);
}

void FArrayProperty::VisitObjectReferences(void* Value, TFunctionRef<void(UObject*& Reference)> Visitor) const
{
	FScriptArrayHelper Helper(this, Value);
	for (int32 Index = 0; Index < Helper.Num(); ++Index) { Inner->VisitObjectReferences(Helper.GetRawPtr(Index), Visitor); }
}

void FArrayProperty::ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	FScriptArrayHelper Helper(this, PropertyValue);
	ExportElementList(ValueStr, Helper, Inner, Parent, PortFlags, ExportRootScope);
}

const TCHAR* FArrayProperty::ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const
{
	// Parse into a fresh list so a failure leaves the value as it was.
	FScriptArray Parsed;
	FScriptArrayHelper Helper(this, &Parsed);
	const TCHAR* After = ImportElementList(Buffer, Helper, Inner, OwnerObject, PortFlags, ErrorText, GetName());
	if (After)
	{
		FScriptArrayHelper Target(this, Data);
		// Replaces the old elements with the parsed ones by handing over the block, which leaves
		// Parsed empty.
		Target.MoveAssign(&Parsed);
	}
	// On failure this releases the elements parsed so far; after a success there is nothing left
	// in the list.
	Helper.EmptyValues();
	return After;
}

// ---------------------------------------------------------------------------------------------
// Sets

FSetProperty::FSetProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags) : TProperty<FScriptSet, FProperty>(InOwner, InName, InObjectFlags) {}
FSetProperty::~FSetProperty() { delete ElementProp; }
void FSetProperty::AddCppProperty(FProperty* Property) { delete ElementProp; ElementProp = Property; }
bool FSetProperty::StandInLinkProperty() { return ElementProp && ElementProp->StandInLinkProperty(); }

void FSetProperty::InitializeValueInternal(void* Dest) const
{
	for (int32 Index = 0; Index < ArrayDim; ++Index) { ::new ((FScriptSet*)Dest + Index) FScriptSet(); }
}

void FSetProperty::DestroyValueInternal(void* Dest) const
{
	for (int32 Index = 0; Index < ArrayDim; ++Index)
	{
		// A set's elements lie in an ordinary array, so the array helper does the work with the
		// element property as its type.
		FScriptArrayHelper Helper = FScriptArrayHelper::CreateHelperFormInnerProperty(ElementProp, &((FScriptSet*)Dest + Index)->Elements);
		Helper.EmptyValues();
	}
}

void FSetProperty::CopyValuesInternal(void* Dest, const void* Src, int32 Count) const
{
	for (int32 Index = 0; Index < Count; ++Index)
	{
		FScriptArrayHelper To = FScriptArrayHelper::CreateHelperFormInnerProperty(ElementProp, &((FScriptSet*)Dest + Index)->Elements);
		FScriptArrayHelper From = FScriptArrayHelper::CreateHelperFormInnerProperty(ElementProp, &((const FScriptSet*)Src + Index)->Elements);
		CopyElementList(To, From, ElementProp);
	}
}

// Ignores order: each left element is looked up on the right. With equal counts one direction is
// enough, provided the elements are unique; [1, 1] against [1, 2] would pass otherwise. Rehash and
// AddElement keep that uniqueness.
bool FSetProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	FScriptSetHelper Left(this, A);
	if (!B) { return Left.Num() == 0; }
	FScriptSetHelper Right(this, B);
	if (Left.Num() != Right.Num()) { return false; }
	for (int32 Index = 0; Index < Left.Num(); ++Index)
	{
		if (Right.FindElementIndex(Left.GetElementPtr(Index)) == INDEX_NONE) { return false; }
	}
	return true;
}

FString FSetProperty::GetCPPType(FString* ExtendedTypeText, uint32 CPPExportFlags) const
{
	if (ExtendedTypeText)
	{
		FString ElementExtended;
		const FString ElementType = ElementProp->GetCPPType(&ElementExtended, CPPExportFlags);
		*ExtendedTypeText = FString::Printf(TEXT("<%s%s>"), *ElementType, *ElementExtended);
	}
	return TEXT("TSet");
}

FString FSetProperty::GetCPPMacroType(FString& ExtendedTypeText) const { ExtendedTypeText = ElementProp->GetCPPType(); return TEXT("TSET"); }

bool FSetProperty::SameType(const FProperty* Other) const
{
	return FProperty::SameType(Other) && ElementProp && ElementProp->SameType(((const FSetProperty*)Other)->ElementProp);
}

void FSetProperty::VisitObjectReferences(void* Value, TFunctionRef<void(UObject*& Reference)> Visitor) const
{
	FScriptSetHelper Helper(this, Value);
	for (int32 Index = 0; Index < Helper.Num(); ++Index) { ElementProp->VisitObjectReferences(Helper.GetElementPtr(Index), Visitor); }
}

void FSetProperty::ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	FScriptArrayHelper Helper = FScriptArrayHelper::CreateHelperFormInnerProperty(ElementProp, &((const FScriptSet*)PropertyValue)->Elements);
	ExportElementList(ValueStr, Helper, ElementProp, Parent, PortFlags, ExportRootScope);
}

const TCHAR* FSetProperty::ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const
{
	FScriptSet Parsed;
	FScriptArrayHelper Helper = FScriptArrayHelper::CreateHelperFormInnerProperty(ElementProp, &Parsed.Elements);
	const TCHAR* After = ImportElementList(Buffer, Helper, ElementProp, OwnerObject, PortFlags, ErrorText, GetName());
	if (After)
	{
		FScriptArrayHelper Target = FScriptArrayHelper::CreateHelperFormInnerProperty(ElementProp, &((FScriptSet*)Data)->Elements);
		Target.MoveAssign(&Parsed.Elements);
		// The text may repeat an element, and the list parser does not look for that, so
		// duplicates are removed once the list is in place.
		FScriptSetHelper(this, Data).Rehash();
	}
	Helper.EmptyValues();
	return After;
}

FScriptSetHelper::FScriptSetHelper(const FSetProperty* InProperty, const void* InSet)
	: ElementProp(InProperty->ElementProp)
	, Elements(FScriptArrayHelper::CreateHelperFormInnerProperty(InProperty->ElementProp, &((FScriptSet*)const_cast<void*>(InSet))->Elements))
{
}

// Removes later duplicates and keeps the first occurrence. For [3, 5, 3, 7] index 2 is dropped and
// looked at again, since 7 has moved into it; that is why the index advances in the other case
// alone.
void FScriptSetHelper::Rehash()
{
	for (int32 Index = 1; Index < Elements.Num();)
	{
		bool bDuplicate = false;
		for (int32 Earlier = 0; Earlier < Index && !bDuplicate; ++Earlier) { bDuplicate = ElementProp->Identical(Elements.GetRawPtr(Earlier), Elements.GetRawPtr(Index)); }
		if (bDuplicate) { Elements.RemoveValues(Index); } else { ++Index; }
	}
}

// A linear search with the element's own comparison. No hash is kept, so the order of the list has
// no meaning here.
int32 FScriptSetHelper::FindElementIndex(const void* ElementToFind) const
{
	for (int32 Index = 0; Index < Num(); ++Index)
	{
		if (ElementProp->Identical(Elements.GetRawPtr(Index), ElementToFind)) { return Index; }
	}
	return INDEX_NONE;
}

// Adding an element that is already present returns its index and leaves the list alone, which
// keeps the elements unique.
int32 FScriptSetHelper::AddElement(const void* ElementToAdd)
{
	const int32 Existing = FindElementIndex(ElementToAdd);
	if (Existing != INDEX_NONE) { return Existing; }
	const int32 Index = Elements.AddValue();
	ElementProp->CopySingleValue(Elements.GetRawPtr(Index), ElementToAdd);
	return Index;
}

bool FScriptSetHelper::RemoveElement(const void* ElementToRemove)
{
	const int32 Index = FindElementIndex(ElementToRemove);
	if (Index == INDEX_NONE) { return false; }
	Elements.RemoveValues(Index);
	return true;
}

// ---------------------------------------------------------------------------------------------
// Maps: pairs are kept as one element each, key first, value at GetValueOffsetInPair.

namespace
{
	/** Element operations of a map's pair list, through a transient property describing one pair. */
	class FMapPairProperty : public FProperty
	{
	public:
		// Takes the pair size at construction as the stride of the list, so the map has to be
		// linked first; PairPropertyOf makes a new one when the size differs.
		explicit FMapPairProperty(const FMapProperty* InMap) : FProperty(FFieldVariant(), FName(TEXT("Pair")), RF_NoFlags), Map(InMap)
		{
			ElementSize = InMap->GetPairSize();
		}
		// Compares the keys and leaves the values out, since a pair is identified by its key.
		bool Identical(const void* A, const void* B, uint32 PortFlags) const override { return Map->KeyProp->Identical(A, B, PortFlags); }
		FString GetCPPType(FString*, uint32) const override { return TEXT("TPair"); }
		// The map property writes and reads its pairs itself, so this type has no text form of its
		// own.
		void ExportValueText(FString&, const void*, const void*, UObject*, int32, UObject*) const override {}
		const TCHAR* ImportValueText(const TCHAR*, void*, UObject*, int32, FOutputDevice*) const override { return nullptr; }
	protected:
		void InitializeValueInternal(void* Dest) const override
		{
			// The key lies at the start of the pair and the value at the offset found when the map
			// was linked. Both have to be constructed, as either may own memory.
			Map->KeyProp->InitializeValue(Dest);
			Map->ValueProp->InitializeValue((uint8*)Dest + Map->GetValueOffsetInPair());
		}
		void DestroyValueInternal(void* Dest) const override
		{
			Map->KeyProp->DestroyValue(Dest);
			Map->ValueProp->DestroyValue((uint8*)Dest + Map->GetValueOffsetInPair());
		}
		void CopyValuesInternal(void* Dest, const void* Src, int32 Count) const override
		{
			for (int32 Index = 0; Index < Count; ++Index)
			{
				uint8* To = (uint8*)Dest + (SIZE_T)ElementSize * Index;
				const uint8* From = (const uint8*)Src + (SIZE_T)ElementSize * Index;
				Map->KeyProp->CopySingleValue(To, From);
				Map->ValueProp->CopySingleValue(To + Map->GetValueOffsetInPair(), From + Map->GetValueOffsetInPair());
			}
		}
	private:
		// Borrowed; the map's destructor removes this pair property from the cache before the map
		// goes away.
		const FMapProperty* Map;
	};

	TMap<const FMapProperty*, FMapPairProperty*>& PairProperties()
	{
		// Never destroyed: map properties may go after static destruction began.
		static TMap<const FMapProperty*, FMapPairProperty*>* Cache = new TMap<const FMapProperty*, FMapPairProperty*>();
		return *Cache;
	}

	// Returns the pair property for a map, made on first use and kept under the map's address.
	FProperty* PairPropertyOf(const FMapProperty* Map)
	{
		FMapPairProperty*& Pair = PairProperties().FindOrAdd(Map);
		// A pair made before linking, or before the map's types changed, has the wrong stride for
		// the helper, so a difference in size calls for a fresh one.
		if (!Pair || Pair->ElementSize != Map->GetPairSize()) { Pair = new FMapPairProperty(Map); }
		return Pair;
	}
}

FMapProperty::FMapProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags) : TProperty<FScriptMap, FProperty>(InOwner, InName, InObjectFlags) {}

FMapProperty::~FMapProperty()
{
	// A map property made later at this address must not find this one's pair.
	FMapPairProperty* Pair = nullptr;
	// Done before the key and value properties are deleted, because the pair reaches them through
	// the map.
	if (PairProperties().RemoveAndCopyValue(this, Pair)) { delete Pair; }
	delete KeyProp;
	delete ValueProp;
}

// The first call sets the key and later ones set the value, so the order of the two calls carries
// the meaning.
void FMapProperty::AddCppProperty(FProperty* Property)
{
	if (!KeyProp) { KeyProp = Property; }
	else { delete ValueProp; ValueProp = Property; }
}

// Lays out the pair. Both parts are linked first, because their sizes and alignments are used
// right after.
bool FMapProperty::StandInLinkProperty()
{
	if (!KeyProp || !ValueProp || !KeyProp->StandInLinkProperty() || !ValueProp->StandInLinkProperty()) { return false; }
	const int32 ValueAlignment = FMath::Max(1, ValueProp->GetMinAlignment());
	// The value starts at the next address that suits it: a 4-byte key before a value aligned to 8
	// puts the value at offset 8.
	ValueOffset = AlignUp(KeyProp->GetSize(), ValueAlignment);
	// The end is padded to the stricter of the two alignments so that the next pair's key is
	// aligned as well. An 8-byte key aligned to 8 with a 1-byte value takes 9 bytes, rounded up to
	// 16.
	PairSize = AlignUp(ValueOffset + ValueProp->GetSize(), FMath::Max(ValueAlignment, FMath::Max(1, KeyProp->GetMinAlignment())));
	return true;
}

void FMapProperty::InitializeValueInternal(void* Dest) const
{
	for (int32 Index = 0; Index < ArrayDim; ++Index) { ::new ((FScriptMap*)Dest + Index) FScriptMap(); }
}

void FMapProperty::DestroyValueInternal(void* Dest) const
{
	for (int32 Index = 0; Index < ArrayDim; ++Index)
	{
		FScriptArrayHelper Helper = FScriptArrayHelper::CreateHelperFormInnerProperty(PairPropertyOf(this), &((FScriptMap*)Dest + Index)->Pairs);
		Helper.EmptyValues();
	}
}

void FMapProperty::CopyValuesInternal(void* Dest, const void* Src, int32 Count) const
{
	FProperty* Pair = PairPropertyOf(this);
	for (int32 Index = 0; Index < Count; ++Index)
	{
		FScriptArrayHelper To = FScriptArrayHelper::CreateHelperFormInnerProperty(Pair, &((FScriptMap*)Dest + Index)->Pairs);
		FScriptArrayHelper From = FScriptArrayHelper::CreateHelperFormInnerProperty(Pair, &((const FScriptMap*)Src + Index)->Pairs);
		CopyElementList(To, From, Pair);
	}
}

// Like sets, maps compare without regard to order: each left key is looked up on the right and the
// values of the match are compared. Equal counts and unique keys make one direction enough.
bool FMapProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	FScriptMapHelper Left(this, A);
	if (!B) { return Left.Num() == 0; }
	FScriptMapHelper Right(this, B);
	if (Left.Num() != Right.Num()) { return false; }
	for (int32 Index = 0; Index < Left.Num(); ++Index)
	{
		const int32 Match = Right.FindMapIndexWithKey(Left.GetKeyPtr(Index));
		if (Match == INDEX_NONE || !ValueProp->Identical(Left.GetValuePtr(Index), Right.GetValuePtr(Match), PortFlags)) { return false; }
	}
	return true;
}

FString FMapProperty::GetCPPType(FString* ExtendedTypeText, uint32 CPPExportFlags) const
{
	if (ExtendedTypeText)
	{
		FString KeyExtended, ValueExtended;
		const FString KeyType = KeyProp->GetCPPType(&KeyExtended, CPPExportFlags);
		const FString ValueType = ValueProp->GetCPPType(&ValueExtended, CPPExportFlags);
		*ExtendedTypeText = FString::Printf(TEXT("<%s%s,%s%s>"), *KeyType, *KeyExtended, *ValueType, *ValueExtended);
	}
	return TEXT("TMap");
}

FString FMapProperty::GetCPPMacroType(FString& ExtendedTypeText) const
{
	ExtendedTypeText = KeyProp->GetCPPType() + TEXT(",") + ValueProp->GetCPPType();
	return TEXT("TMAP");
}

bool FMapProperty::SameType(const FProperty* Other) const
{
	const FMapProperty* OtherMap = (const FMapProperty*)Other;
	// OtherMap is a plain cast made before the type is known; it is dereferenced after the base
	// test has confirmed the class, so keep that test first.
	return FProperty::SameType(Other) && KeyProp && ValueProp && KeyProp->SameType(OtherMap->KeyProp) && ValueProp->SameType(OtherMap->ValueProp);
}

void FMapProperty::VisitObjectReferences(void* Value, TFunctionRef<void(UObject*& Reference)> Visitor) const
{
	FScriptMapHelper Helper(this, Value);
	for (int32 Index = 0; Index < Helper.Num(); ++Index)
	{
		KeyProp->VisitObjectReferences(Helper.GetKeyPtr(Index), Visitor);
		ValueProp->VisitObjectReferences(Helper.GetValuePtr(Index), Visitor);
	}
}

// Writes ((key, value),(key, value)), with each pair in its own brackets so the import can tell
// pairs from the commas between them. An empty map becomes ().
void FMapProperty::ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	FScriptMapHelper Helper(this, PropertyValue);
	ValueStr += TEXT("(");
	for (int32 Index = 0; Index < Helper.Num(); ++Index)
	{
		if (Index > 0) { ValueStr += TEXT(","); }
		ValueStr += TEXT("(");
		KeyProp->ExportTextItem_Direct(ValueStr, Helper.GetKeyPtr(Index), nullptr, Parent, PortFlags, ExportRootScope);
		ValueStr += TEXT(", ");
		ValueProp->ExportTextItem_Direct(ValueStr, Helper.GetValuePtr(Index), nullptr, Parent, PortFlags, ExportRootScope);
		ValueStr += TEXT(")");
	}
	ValueStr += TEXT(")");
}

const TCHAR* FMapProperty::ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const
{
	FScriptMap Parsed;
	FProperty* PairProperty = PairPropertyOf(this);
	FScriptArrayHelper Pairs = FScriptArrayHelper::CreateHelperFormInnerProperty(PairProperty, &Parsed.Pairs);
	// The common way out on errors: reports, then releases the pairs parsed so far. Data has not
	// been touched at any point where this is called.
	auto Fail = [&](const FString& Message) -> const TCHAR*
	{
		Text::ReportError(ErrorText, FString::Printf(TEXT("%s: %s"), *GetName(), *Message));
		Pairs.EmptyValues();
		return nullptr;
	};
	const TCHAR* Cursor = Text::SkipWhitespace(Buffer);
	if (*Cursor != TEXT('(')) { return Fail(FString::Printf(TEXT("missing opening parenthesis: %s"), Buffer)); }
	Cursor = Text::SkipWhitespace(Cursor + 1);
	while (*Cursor != TEXT(')'))
	{
		// Also catches text that ends too early, since the terminator is not a bracket, so the
		// loop cannot run past the end.
		if (*Cursor != TEXT('(')) { return Fail(FString::Printf(TEXT("expected '(' at: %s"), Cursor)); }
		const int32 Index = Pairs.AddValue();
		// Stays valid until the next AddValue, which may move the list; key and value are both
		// parsed before that.
		uint8* Pair = Pairs.GetRawPtr(Index);
		Cursor = KeyProp->ImportText_Direct(Cursor + 1, Pair, OwnerObject, PortFlags, ErrorText);
		if (!Cursor) { return Fail(TEXT("bad key")); }
		Cursor = Text::SkipWhitespace(Cursor);
		if (*Cursor != TEXT(',')) { return Fail(FString::Printf(TEXT("expected ',' after a key at: %s"), Cursor)); }
		// The value is parsed straight into its place within the pair, at the offset set when the
		// map was linked.
		Cursor = ValueProp->ImportText_Direct(Cursor + 1, Pair + ValueOffset, OwnerObject, PortFlags, ErrorText);
		if (!Cursor) { return Fail(TEXT("bad value")); }
		Cursor = Text::SkipWhitespace(Cursor);
		if (*Cursor != TEXT(')')) { return Fail(FString::Printf(TEXT("expected ')' after a value at: %s"), Cursor)); }
		Cursor = Text::SkipWhitespace(Cursor + 1);
		// After a comma the loop condition is tested again, so a comma before the closing bracket
		// is accepted. Two pairs with nothing between them are not.
		if (*Cursor == TEXT(',')) { Cursor = Text::SkipWhitespace(Cursor + 1); }
		else if (*Cursor != TEXT(')')) { return Fail(FString::Printf(TEXT("expected ',' or ')' at: %s"), Cursor)); }
	}
	FScriptArrayHelper Target = FScriptArrayHelper::CreateHelperFormInnerProperty(PairProperty, &((FScriptMap*)Data)->Pairs);
	Target.MoveAssign(&Parsed.Pairs);
	// Runs after the move because the text may name a key twice; the later value then wins.
	FScriptMapHelper(this, Data).Rehash();
	return Cursor + 1;
}

FScriptMapHelper::FScriptMapHelper(const FMapProperty* InProperty, const void* InMap)
	: MapProperty(InProperty)
	, Pairs(FScriptArrayHelper::CreateHelperFormInnerProperty(PairPropertyOf(InProperty), &((FScriptMap*)const_cast<void*>(InMap))->Pairs))
{
}

// Makes keys unique. A repeated key gives its value to the first occurrence and is removed, so
// ((a, 1),(b, 2),(a, 3)) ends as a = 3, b = 2. The index stays put after a removal, because the
// next pair has moved into it.
void FScriptMapHelper::Rehash()
{
	for (int32 Index = 1; Index < Pairs.Num();)
	{
		int32 Earlier = 0;
		while (Earlier < Index && !MapProperty->KeyProp->Identical(Pairs.GetRawPtr(Earlier), Pairs.GetRawPtr(Index))) { ++Earlier; }
		if (Earlier < Index)
		{
			MapProperty->ValueProp->CopySingleValue(GetValuePtr(Earlier), GetValuePtr(Index));
			Pairs.RemoveValues(Index);
		}
		else { ++Index; }
	}
}

int32 FScriptMapHelper::FindMapIndexWithKey(const void* KeyPtr) const
{
	for (int32 Index = 0; Index < Num(); ++Index)
	{
		if (MapProperty->KeyProp->Identical(Pairs.GetRawPtr(Index), KeyPtr)) { return Index; }
	}
	return INDEX_NONE;
}

// A new key gets an initialized default value. The returned pointer holds until pairs are added or
// removed.
void* FScriptMapHelper::FindOrAdd(const void* KeyPtr)
{
	int32 Index = FindMapIndexWithKey(KeyPtr);
	if (Index == INDEX_NONE)
	{
		Index = Pairs.AddValue();
		MapProperty->KeyProp->CopySingleValue(Pairs.GetRawPtr(Index), KeyPtr);
	}
	return GetValuePtr(Index);
}

// Overwrites the value of a key that exists. ValuePtr must not point into this map: adding the key
// may move the pairs before the value is copied.
void FScriptMapHelper::AddPair(const void* KeyPtr, const void* ValuePtr)
{
	MapProperty->ValueProp->CopySingleValue(FindOrAdd(KeyPtr), ValuePtr);
}

bool FScriptMapHelper::RemovePair(const void* KeyPtr)
{
	const int32 Index = FindMapIndexWithKey(KeyPtr);
	if (Index == INDEX_NONE) { return false; }
	Pairs.RemoveValues(Index);
	return true;
}

// ---------------------------------------------------------------------------------------------
// Optional: the value, then a set flag

FOptionalProperty::FOptionalProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags) : FProperty(InOwner, InName, InObjectFlags) {}
FOptionalProperty::~FOptionalProperty() { delete ValueProperty; }
void FOptionalProperty::SetValueProperty(FProperty* InValueProperty) { delete ValueProperty; ValueProperty = InValueProperty; }

bool FOptionalProperty::StandInLinkProperty()
{
	if (!ValueProperty || !ValueProperty->StandInLinkProperty()) { return false; }
	// The flag byte directly follows the value, since a byte needs no alignment. With a 4-byte
	// value aligned to 4 it sits at offset 4, and 5 bytes are rounded up to 8 so that elements of
	// an array stay aligned.
	SetFlagOffset = ValueProperty->GetSize();
	ElementSize = AlignUp(SetFlagOffset + 1, FMath::Max(1, ValueProperty->GetMinAlignment()));
	return true;
}

bool FOptionalProperty::IsSet(const void* Data) const { return ((const uint8*)Data)[SetFlagOffset] != 0; }

// Sets the flag and nothing else. The value part is kept constructed while unset, so the pointer
// can be assigned through at once.
void* FOptionalProperty::MarkSetAndGetInitializedValuePointerToReplace(void* Data) const
{
	((uint8*)Data)[SetFlagOffset] = 1;
	return Data;
}

// Resets the value instead of destroying it, which releases what it held and still leaves a
// constructed value behind an unset flag.
void FOptionalProperty::MarkUnset(void* Data) const
{
	ValueProperty->ClearValue(Data);
	((uint8*)Data)[SetFlagOffset] = 0;
}

void FOptionalProperty::InitializeValueInternal(void* Dest) const
{
	for (int32 Index = 0; Index < ArrayDim; ++Index)
	{
		uint8* Element = (uint8*)Dest + (SIZE_T)ElementSize * Index;
		ValueProperty->InitializeValue(Element);
		// Written after the value, and for each element of a static array, so a new optional
		// starts unset.
		Element[SetFlagOffset] = 0;
	}
}

void FOptionalProperty::DestroyValueInternal(void* Dest) const
{
	// Destroys the value whether or not the flag is set, because it is constructed in both states.
	for (int32 Index = 0; Index < ArrayDim; ++Index) { ValueProperty->DestroyValue((uint8*)Dest + (SIZE_T)ElementSize * Index); }
}

void FOptionalProperty::CopyValuesInternal(void* Dest, const void* Src, int32 Count) const
{
	for (int32 Index = 0; Index < Count; ++Index)
	{
		uint8* To = (uint8*)Dest + (SIZE_T)ElementSize * Index;
		const uint8* From = (const uint8*)Src + (SIZE_T)ElementSize * Index;
		// Copied even when the source is unset; its value part is valid then too, and the flag
		// that follows carries the state.
		ValueProperty->CopySingleValue(To, From);
		To[SetFlagOffset] = From[SetFlagOffset];
	}
}

bool FOptionalProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	const bool bLeftSet = IsSet(A);
	// A missing B counts as unset. The last line thus compares values when both are set, and B
	// cannot be null there.
	const bool bRightSet = B && IsSet(B);
	if (bLeftSet != bRightSet) { return false; }
	return !bLeftSet || ValueProperty->Identical(A, B, PortFlags);
}

FString FOptionalProperty::GetCPPType(FString* ExtendedTypeText, uint32 CPPExportFlags) const
{
	if (ExtendedTypeText)
	{
		FString ValueExtended;
		const FString ValueType = ValueProperty->GetCPPType(&ValueExtended, CPPExportFlags);
		*ExtendedTypeText = FString::Printf(TEXT("<%s%s>"), *ValueType, *ValueExtended);
	}
	return TEXT("TOptional");
}

bool FOptionalProperty::SameType(const FProperty* Other) const
{
	return FProperty::SameType(Other) && ValueProperty && ValueProperty->SameType(((const FOptionalProperty*)Other)->ValueProperty);
}

void FOptionalProperty::ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	// Unset exports nothing; a set value exports its own form.
	if (IsSet(PropertyValue)) { ValueProperty->ExportTextItem_Direct(ValueStr, PropertyValue, nullptr, Parent, PortFlags, ExportRootScope); }
}

const TCHAR* FOptionalProperty::ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const
{
	const TCHAR* Cursor = Text::SkipWhitespace(Buffer);
	// An unset optional is written as nothing, so finding the end, a comma or a closing bracket at
	// once means unset. The delimiter is left for the enclosing parser.
	if (*Cursor == 0 || *Cursor == TEXT(',') || *Cursor == TEXT(')'))
	{
		MarkUnset(Data);
		return Cursor;
	}
	const TCHAR* After = ValueProperty->ImportText_Direct(Cursor, Data, OwnerObject, PortFlags, ErrorText);
	// The flag follows a successful parse, so bad text does not turn an unset optional into a set
	// one.
	if (After) { MarkSetAndGetInitializedValuePointerToReplace(Data); }
	return After;
}

// ---------------------------------------------------------------------------------------------
// Delegates

namespace
{
	// Builds the delegate's C++ type from its signature function: OnHit__DelegateSignature becomes
	// FOnHit. Without a signature the generic script delegate is named.
	FString SignatureTypeName(const UFunction* Signature)
	{
		if (!Signature) { return TEXT("FScriptDelegate"); }
		FString Name = Signature->GetName();
		Name.RemoveFromEnd(TEXT("__DelegateSignature"), ESearchCase::CaseSensitive);
		return FString(TEXT("F")) + Name;
	}

	FString ExportDelegate(const FScriptDelegate& Delegate)
	{
		UObject* Object = Delegate.GetUObject();
		// A delegate missing its object or its function name has no target to write, so it is
		// exported as None.
		if (!Object || Delegate.GetFunctionName().IsNone()) { return TEXT("None"); }
		return Object->GetPathName() + TEXT(".") + Delegate.GetFunctionName().ToString();
	}

	// Returns null without a message; the callers report the error with their property's name.
	const TCHAR* ImportDelegate(const TCHAR* Buffer, FScriptDelegate& Out, UObject* OwnerObject)
	{
		FString Token;
		const TCHAR* After = ReadObjectToken(Buffer, Token);
		if (!After) { return nullptr; }
		if (Token.IsEmpty() || Token.Equals(TEXT("None"), ESearchCase::IgnoreCase) || Token.StartsWith(TEXT("(null)")))
		{
			Out.Unbind();
			return After;
		}
		int32 Dot = INDEX_NONE;
		// Object paths contain dots themselves, so the last one separates the function:
		// /Game/M.M.OnHit splits into /Game/M.M and OnHit. A dot in first place would leave no
		// object and is refused.
		if (!Token.FindLastChar(TEXT('.'), Dot) || Dot == 0) { return nullptr; }
		const FString ObjectText = Token.Left(Dot);
		// Looks among objects already in memory or reachable from the owner, as loading is
		// switched off.
		UObject* Object = FObjectPropertyBase::FindImportedObject(nullptr, OwnerObject, UObject::StaticClass(), nullptr, *ObjectText, 0, false);
		if (!Object) { return nullptr; }
		Out.BindUFunction(Object, FName(*Token.Mid(Dot + 1)));
		return After;
	}
}

FString FDelegateProperty::GetCPPType(FString* ExtendedTypeText, uint32 CPPExportFlags) const
{
	if (ExtendedTypeText) { ExtendedTypeText->Reset(); }
	return SignatureTypeName(SignatureFunction);
}

bool FDelegateProperty::SameType(const FProperty* Other) const
{
	return FProperty::SameType(Other) && ((const FDelegateProperty*)Other)->SignatureFunction == SignatureFunction;
}

void FDelegateProperty::ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	ValueStr += ExportDelegate(*(const FScriptDelegate*)PropertyValue);
}

const TCHAR* FDelegateProperty::ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const
{
	// Parsed into a local delegate first, so a failure leaves the existing binding in place.
	FScriptDelegate Parsed;
	const TCHAR* After = ImportDelegate(Buffer, Parsed, OwnerObject);
	if (!After)
	{
		Text::ReportError(ErrorText, FString::Printf(TEXT("Invalid delegate for %s: %s"), *GetName(), Buffer));
		return nullptr;
	}
	*(FScriptDelegate*)Data = Parsed;
	return After;
}

// Works on PropertyValue when it is given and otherwise finds the value inside Parent, so one of
// the two has to be valid. RemoveDelegate and ClearDelegate choose their target in the same way.
// Adding a binding that is already in the list has no effect.
void FMulticastDelegateProperty::AddDelegate(FScriptDelegate ScriptDelegate, UObject* Parent, void* PropertyValue) const
{
	FMulticastScriptDelegate* Target = (FMulticastScriptDelegate*)(PropertyValue ? PropertyValue : ContainerPtrToValuePtr<void>(Parent));
	Target->AddUnique(ScriptDelegate);
}

void FMulticastDelegateProperty::RemoveDelegate(const FScriptDelegate& ScriptDelegate, UObject* Parent, void* PropertyValue) const
{
	FMulticastScriptDelegate* Target = (FMulticastScriptDelegate*)(PropertyValue ? PropertyValue : ContainerPtrToValuePtr<void>(Parent));
	Target->Remove(ScriptDelegate);
}

void FMulticastDelegateProperty::ClearDelegate(UObject* Parent, void* PropertyValue) const
{
	FMulticastScriptDelegate* Target = (FMulticastScriptDelegate*)(PropertyValue ? PropertyValue : ContainerPtrToValuePtr<void>(Parent));
	Target->Clear();
}

FString FMulticastDelegateProperty::GetCPPType(FString* ExtendedTypeText, uint32 CPPExportFlags) const
{
	if (ExtendedTypeText) { ExtendedTypeText->Reset(); }
	return SignatureTypeName(SignatureFunction);
}

bool FMulticastDelegateProperty::SameType(const FProperty* Other) const
{
	return FProperty::SameType(Other) && ((const FMulticastDelegateProperty*)Other)->SignatureFunction == SignatureFunction;
}

void FMulticastDelegateProperty::ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	const FMulticastScriptDelegate& Value = *(const FMulticastScriptDelegate*)PropertyValue;
	ValueStr += TEXT("(");
	bool bFirst = true;
	for (const FScriptDelegate& Delegate : Value.GetInvocationList())
	{
		// Skipping unbound entries is why the comma depends on bFirst and not on the position in
		// the list.
		if (!Delegate.IsBound()) { continue; }
		if (!bFirst) { ValueStr += TEXT(","); }
		bFirst = false;
		ValueStr += ExportDelegate(Delegate);
	}
	ValueStr += TEXT(")");
}

// Reads a bracketed list into a local delegate and assigns it at the end, so an entry that fails
// leaves the old bindings untouched. A comma before the closing bracket is accepted.
const TCHAR* FMulticastDelegateProperty::ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const
{
	const TCHAR* Cursor = Text::SkipWhitespace(Buffer);
	auto Fail = [&]() -> const TCHAR* { Text::ReportError(ErrorText, FString::Printf(TEXT("Invalid delegate list for %s: %s"), *GetName(), Buffer)); return nullptr; };
	if (*Cursor != TEXT('(')) { return Fail(); }
	FMulticastScriptDelegate Parsed;
	Cursor = Text::SkipWhitespace(Cursor + 1);
	while (*Cursor != TEXT(')'))
	{
		FScriptDelegate Delegate;
		Cursor = ImportDelegate(Cursor, Delegate, OwnerObject);
		if (!Cursor) { return Fail(); }
		// Entries such as None parse without error but bind nothing, so they are dropped; repeated
		// bindings are kept once.
		if (Delegate.IsBound()) { Parsed.AddUnique(Delegate); }
		Cursor = Text::SkipWhitespace(Cursor);
		if (*Cursor == TEXT(',')) { Cursor = Text::SkipWhitespace(Cursor + 1); }
		else if (*Cursor != TEXT(')')) { return Fail(); }
	}
	*(FMulticastScriptDelegate*)Data = Parsed;
	return Cursor + 1;
}

// ---------------------------------------------------------------------------------------------
// Field paths

FString FFieldPathProperty::GetCPPType(FString* ExtendedTypeText, uint32 CPPExportFlags) const
{
	if (ExtendedTypeText) { ExtendedTypeText->Reset(); }
	return FString::Printf(TEXT("TFieldPath<%s>"), PropertyClass ? *PropertyClass->GetName() : TEXT("FProperty"));
}

void FFieldPathProperty::ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	const FFieldPath& Value = *(const FFieldPath*)PropertyValue;
	// An empty path is written as None, which the import reads back as a reset.
	ValueStr += Value.IsPathToFieldEmpty() ? FString(TEXT("None")) : Value.ToString();
}

const TCHAR* FFieldPathProperty::ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const
{
	FString Token;
	const TCHAR* After = ReadObjectToken(Buffer, Token);
	if (!After)
	{
		Text::ReportError(ErrorText, FString::Printf(TEXT("Invalid field path for %s: %s"), *GetName(), Buffer));
		return nullptr;
	}
	FFieldPath& Value = *(FFieldPath*)Data;
	// Data is changed after the token has been read in full, so an unclosed quote leaves the old
	// path. An empty token clears the path just as None does.
	if (Token.IsEmpty() || Token.Equals(TEXT("None"), ESearchCase::IgnoreCase)) { Value.Reset(); }
	else { Value.Generate(*Token); }
	return After;
}
