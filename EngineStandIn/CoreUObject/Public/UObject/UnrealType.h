// Properties: the reflected members of structs, classes and functions, their values and their text forms.
//
// Kinds and their C++ values: bool (native bool or bit-field), byte (uint8, with an optional UEnum), int8/16/32/64,
// uint16/32/64, float, double, FString, FName, FText, enum (UEnum over a numeric), object (UObject*), class
// (UClass*, with MetaClass), weak and lazy object (FWeakObjectPtr), soft object and soft class (FSoftObjectPtr),
// interface (FScriptInterface), struct (the struct's layout), array (TArray layout), set and map (the stand-in's
// element lists, see FScriptSet/FScriptMap), delegate (FScriptDelegate), inline and sparse multicast delegates
// (FMulticastScriptDelegate), field path (FFieldPath), optional (value + set flag).
//
// Text forms (ExportTextItem_Direct with no port flags; ImportText_Direct returns the position after the value, or
// null on failure with a message to ErrorText; text after a parsed value is ignored):
//   bool        True / False                            true/false/yes/no/on/off/1/0, any case
//   integers    decimal                                  optional sign and digits
//   float/double %f ("0.750000")                         a strtod prefix
//   string      "..." with \" \\ \n \r \t escaped        quoted with escapes, or bare up to ',' or ')'
//   name        bare; quoted when it holds , ) ( " or blanks   quoted or bare
//   text        NSLOCTEXT("ns", "key", "src"), INVTEXT("src") without key   those, LOCTEXT, quoted or bare
//   enum        short name (ECC_Pawn)                    short or Enum::Name form
//   object/class <ClassPath>'<ObjectPath>', None for null   export-text forms, bare path, None or "" -> null;
//                                                        a path that does not resolve fails; a bare name is
//                                                        looked up inside the owner's outer chain
//   soft        the path, None for null                  like object, without loading
//   struct      (Member=Value,...) all members in order  any order; missing members unchanged; unknown skipped
//   array, set  (a,b), empty ()                          same; replaces the whole container
//   map         ((k, v),(k2, v2))                        same
// Floating point exports use %f (the editor's struct text); tests compare parsed numbers.
#pragma once

#include "UObject/Class.h"
#include "UObject/Field.h"
#include "UObject/PropertyPortFlags.h"
#include "UObject/ObjectPtr.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "UObject/SoftObjectPtr.h"
#include "UObject/ScriptInterface.h"
#include "UObject/ScriptDelegates.h"
#include "UObject/FieldPath.h"
#include "Misc/FeedbackContext.h"

class FArrayProperty;
class FSetProperty;
class FMapProperty;

// ---------------------------------------------------------------------------------------------
// FProperty

class COREUOBJECT_API FProperty : public FField
{
	DECLARE_FIELD(FProperty, FField, CASTCLASS_FProperty)
public:
	FProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags);

	int32 ArrayDim = 1;
	int32 ElementSize = 0;
	EPropertyFlags PropertyFlags = CPF_None;
	uint16 RepIndex = 0;
	FName RepNotifyFunc;
	int32 Offset_Internal = 0;

	// Flags
	EPropertyFlags GetPropertyFlags() const { return PropertyFlags; }
	void SetPropertyFlags(EPropertyFlags NewFlags) { PropertyFlags |= NewFlags; }
	void ClearPropertyFlags(EPropertyFlags FlagsToClear) { PropertyFlags &= ~FlagsToClear; }
	bool HasAnyPropertyFlags(uint64 FlagsToCheck) const { return (PropertyFlags & FlagsToCheck) != 0 || FlagsToCheck == CPF_AllFlags; }
	bool HasAllPropertyFlags(uint64 FlagsToCheck) const { return ((uint64)PropertyFlags & FlagsToCheck) == FlagsToCheck; }
	bool IsEditorOnlyProperty() const { return HasAnyPropertyFlags(CPF_EditorOnly); }
	bool ShouldPort(uint32 PortFlags = 0) const;

	// Layout
	int32 GetSize() const { return ArrayDim * ElementSize; }
	int32 GetElementSize() const { return ElementSize; }
	void SetElementSize(int32 NewSize) { ElementSize = NewSize; }
	int32 GetOffset_ForInternal() const { return Offset_Internal; }
	int32 GetOffset_ForUFunction() const { return Offset_Internal; }
	int32 GetOffset_ForDebug() const { return Offset_Internal; }
	int32 GetOffset_ReplaceWith_ContainerPtrToValuePtr() const { return Offset_Internal; }
	virtual int32 GetMinAlignment() const { return 1; }

	/** The value inside a container: an object (class properties; also those kept beside the C++ object),
	 *  struct memory or a function's parameter block. */
	template <typename ValueType = void>
	ValueType* ContainerPtrToValuePtr(void* ContainerPtr, int32 ArrayIndex = 0) const
	{
		return (ValueType*)ContainerVoidPtrToValuePtr(ContainerPtr, ArrayIndex);
	}
	template <typename ValueType = void>
	const ValueType* ContainerPtrToValuePtr(const void* ContainerPtr, int32 ArrayIndex = 0) const
	{
		return (const ValueType*)ContainerVoidPtrToValuePtr(const_cast<void*>(ContainerPtr), ArrayIndex);
	}
	template <typename ValueType = void>
	ValueType* ContainerPtrToValuePtrForDefaults(UStruct* ContainerClass, void* ContainerPtr, int32 ArrayIndex = 0) const { return ContainerPtrToValuePtr<ValueType>(ContainerPtr, ArrayIndex); }

	// Values (every element of a static array)
	void InitializeValue(void* Dest) const { InitializeValueInternal(Dest); }
	void InitializeValue_InContainer(void* Dest) const { InitializeValue(ContainerPtrToValuePtr<void>(Dest)); }
	void DestroyValue(void* Dest) const { DestroyValueInternal(Dest); }
	void DestroyValue_InContainer(void* Dest) const { DestroyValue(ContainerPtrToValuePtr<void>(Dest)); }
	void ClearValue(void* Data) const { DestroyValueInternal(Data); InitializeValueInternal(Data); }
	void ClearValue_InContainer(void* Data, int32 ArrayIndex = 0) const;
	void CopySingleValue(void* Dest, const void* Src) const { if (Dest != Src) { CopyValuesInternal(Dest, Src, 1); } }
	void CopyCompleteValue(void* Dest, const void* Src) const { if (Dest != Src) { CopyValuesInternal(Dest, Src, ArrayDim); } }
	void CopyCompleteValue_InContainer(void* Dest, const void* Src) const { CopyCompleteValue(ContainerPtrToValuePtr<void>(Dest), ContainerPtrToValuePtr<void>(Src)); }
	void CopySingleValueToScriptVM(void* Dest, const void* Src) const { CopySingleValue(Dest, Src); }
	void CopyCompleteValueFromScriptVM(void* Dest, const void* Src) const { CopyCompleteValue(Dest, Src); }

	/** Compares one element; a null B compares with the kind's default value. */
	virtual bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const = 0;
	bool Identical_InContainer(const void* A, const void* B, int32 ArrayIndex = 0, uint32 PortFlags = 0) const;

	// Text
	void ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope = nullptr) const
	{
		ExportValueText(ValueStr, PropertyValue, DefaultValue, Parent, PortFlags, ExportRootScope);
	}
	void ExportTextItem_InContainer(FString& ValueStr, const void* Container, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope = nullptr) const
	{
		ExportValueText(ValueStr, ContainerPtrToValuePtr<void>(Container), DefaultValue, Parent, PortFlags, ExportRootScope);
	}
	bool ExportText_Direct(FString& ValueStr, const void* Data, const void* Delta, UObject* Parent, int32 PortFlags, UObject* ExportRootScope = nullptr) const;
	bool ExportText_InContainer(int32 Index, FString& ValueStr, const void* Data, const void* Delta, UObject* Parent, int32 PortFlags, UObject* ExportRootScope = nullptr) const;
	const TCHAR* ImportText_Direct(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText = (FOutputDevice*)GWarn) const;
	const TCHAR* ImportText_InContainer(const TCHAR* Buffer, void* Container, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText = (FOutputDevice*)GWarn) const
	{
		return ImportText_Direct(Buffer, ContainerPtrToValuePtr<void>(Container), OwnerObject, PortFlags, ErrorText);
	}

	// Types
	/** The C++ type; containers and templates put their arguments in ExtendedTypeText ("TArray" + "<float>"). */
	virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const = 0;
	virtual FString GetCPPMacroType(FString& ExtendedTypeText) const;
	virtual FString GetCPPTypeForwardDeclaration() const { return FString(); }
	virtual bool SameType(const FProperty* Other) const;
	FString GetNameCPP() const { return GetName(); }
	virtual bool ContainsObjectReference() const { return false; }
	/** Calls Visitor for every object pointer held by the value (arrays, sets, maps and structs included). */
	virtual void VisitObjectReferences(void* Value, TFunctionRef<void(UObject*& Reference)> Visitor) const {}

	/** Stand-in: resolves sizes that depend on other types (structs, containers); true when it could. */
	virtual bool StandInLinkProperty() { return true; }
	/** Stand-in: true when the value is kept in the object's property block, not in the C++ object. */
	bool bStandInInObjectBag = false;

	/** Stand-in: single-element text export used by every export entry point. */
	virtual void ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const = 0;
	/** Stand-in: single-element import; the position after the value or null. */
	virtual const TCHAR* ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const = 0;

protected:
	virtual void InitializeValueInternal(void* Dest) const = 0;
	virtual void DestroyValueInternal(void* Dest) const = 0;
	virtual void CopyValuesInternal(void* Dest, const void* Src, int32 Count) const = 0;

	void* ContainerVoidPtrToValuePtr(void* ContainerPtr, int32 ArrayIndex) const;
};

/** Value operations of a property whose value is one C++ type. */
template <typename InTCppType, typename Base>
class TProperty : public Base
{
public:
	typedef InTCppType TCppType;

	TProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags) : Base(InOwner, InName, InObjectFlags) { this->ElementSize = (int32)sizeof(TCppType); }

	static TCppType GetPropertyValue(const void* A) { return *GetPropertyValuePtr(A); }
	static const TCppType* GetPropertyValuePtr(const void* A) { return (const TCppType*)A; }
	static TCppType* GetPropertyValuePtr(void* A) { return (TCppType*)A; }
	static void SetPropertyValue(void* A, const TCppType& Value) { *(TCppType*)A = Value; }
	static TCppType GetDefaultPropertyValue() { return TCppType(); }
	static TCppType GetOptionalPropertyValue(const void* A) { return A ? GetPropertyValue(A) : TCppType(); }
	TCppType GetPropertyValue_InContainer(const void* A, int32 ArrayIndex = 0) const { return GetPropertyValue(this->template ContainerPtrToValuePtr<void>(A, ArrayIndex)); }
	TCppType* GetPropertyValuePtr_InContainer(void* A, int32 ArrayIndex = 0) const { return GetPropertyValuePtr(this->template ContainerPtrToValuePtr<void>(A, ArrayIndex)); }
	void SetPropertyValue_InContainer(void* A, const TCppType& Value, int32 ArrayIndex = 0) const { SetPropertyValue(this->template ContainerPtrToValuePtr<void>(A, ArrayIndex), Value); }
	void GetValue_InContainer(const void* A, TCppType* OutValue) const { *OutValue = GetPropertyValue_InContainer(A); }
	void SetValue_InContainer(void* A, const TCppType& Value) const { SetPropertyValue_InContainer(A, Value); }

	int32 GetMinAlignment() const override { return (int32)alignof(TCppType); }

protected:
	void InitializeValueInternal(void* Dest) const override
	{
		for (int32 i = 0; i < this->ArrayDim; ++i) { ::new ((void*)((TCppType*)Dest + i)) TCppType(); }
	}
	void DestroyValueInternal(void* Dest) const override
	{
		for (int32 i = 0; i < this->ArrayDim; ++i) { ((TCppType*)Dest + i)->~TCppType(); }
	}
	void CopyValuesInternal(void* Dest, const void* Src, int32 Count) const override
	{
		for (int32 i = 0; i < Count; ++i) { ((TCppType*)Dest)[i] = ((const TCppType*)Src)[i]; }
	}
};

template <typename InTCppType, typename Base>
class TProperty_WithEqualityAndSerializer : public TProperty<InTCppType, Base>
{
public:
	using TProperty<InTCppType, Base>::TProperty;
	bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override
	{
		return *(const InTCppType*)A == (B ? *(const InTCppType*)B : InTCppType());
	}
};

// ---------------------------------------------------------------------------------------------
// Numbers

class COREUOBJECT_API FNumericProperty : public FProperty
{
	DECLARE_FIELD(FNumericProperty, FProperty, CASTCLASS_FNumericProperty)
public:
	using FProperty::FProperty;
	virtual bool IsFloatingPoint() const { return false; }
	virtual bool IsInteger() const { return true; }
	virtual UEnum* GetIntPropertyEnum() const { return nullptr; }
	bool IsEnum() const { return GetIntPropertyEnum() != nullptr; }
	virtual void SetIntPropertyValue(void* Data, uint64 Value) const = 0;
	virtual void SetIntPropertyValue(void* Data, int64 Value) const = 0;
	virtual void SetFloatingPointPropertyValue(void* Data, double Value) const = 0;
	virtual void SetNumericPropertyValueFromString(void* Data, const TCHAR* Value) const = 0;
	virtual int64 GetSignedIntPropertyValue(const void* Data) const = 0;
	virtual uint64 GetUnsignedIntPropertyValue(const void* Data) const = 0;
	virtual double GetFloatingPointPropertyValue(const void* Data) const = 0;
	virtual FString GetNumericPropertyValueToString(const void* Data) const = 0;
	int64 GetSignedIntPropertyValue_InContainer(const void* Container) const { return GetSignedIntPropertyValue(ContainerPtrToValuePtr<void>(Container)); }
	void SetIntPropertyValue_InContainer(void* Container, int64 Value) const { SetIntPropertyValue(ContainerPtrToValuePtr<void>(Container), Value); }
	bool CanHoldValue(int64 Value) const;
};

template <typename InTCppType>
class TProperty_Numeric : public TProperty_WithEqualityAndSerializer<InTCppType, FNumericProperty>
{
public:
	using TProperty_WithEqualityAndSerializer<InTCppType, FNumericProperty>::TProperty_WithEqualityAndSerializer;
	bool IsFloatingPoint() const override { return std::is_floating_point_v<InTCppType>; }
	bool IsInteger() const override { return std::is_integral_v<InTCppType>; }
	void SetIntPropertyValue(void* Data, uint64 Value) const override { *(InTCppType*)Data = (InTCppType)Value; }
	void SetIntPropertyValue(void* Data, int64 Value) const override { *(InTCppType*)Data = (InTCppType)Value; }
	void SetFloatingPointPropertyValue(void* Data, double Value) const override { *(InTCppType*)Data = (InTCppType)Value; }
	void SetNumericPropertyValueFromString(void* Data, const TCHAR* Value) const override { this->ImportValueText(Value, Data, nullptr, 0, nullptr); }
	int64 GetSignedIntPropertyValue(const void* Data) const override { return (int64)*(const InTCppType*)Data; }
	uint64 GetUnsignedIntPropertyValue(const void* Data) const override { return (uint64)*(const InTCppType*)Data; }
	double GetFloatingPointPropertyValue(const void* Data) const override { return (double)*(const InTCppType*)Data; }
	FString GetNumericPropertyValueToString(const void* Data) const override { FString Out; this->ExportValueText(Out, Data, nullptr, nullptr, 0, nullptr); return Out; }
	void ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override;
	const TCHAR* ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const override;
	/** Stand-in: the package writer compares floating-point values by their bits (so -0 is kept apart from 0). */
	bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
};

extern template class TProperty_Numeric<int8>;
extern template class TProperty_Numeric<int16>;
extern template class TProperty_Numeric<int32>;
extern template class TProperty_Numeric<int64>;
extern template class TProperty_Numeric<uint8>;
extern template class TProperty_Numeric<uint16>;
extern template class TProperty_Numeric<uint32>;
extern template class TProperty_Numeric<uint64>;
extern template class TProperty_Numeric<float>;
extern template class TProperty_Numeric<double>;

#define UE_STANDIN_NUMERIC_PROPERTY(TName, TType, TCast, TCppName) \
	class COREUOBJECT_API TName : public TProperty_Numeric<TType> \
	{ \
		DECLARE_FIELD(TName, FNumericProperty, TCast) \
	public: \
		using TProperty_Numeric<TType>::TProperty_Numeric; \
		FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override { return TEXT(TCppName); } \
	};

UE_STANDIN_NUMERIC_PROPERTY(FInt8Property, int8, CASTCLASS_FInt8Property, "int8")
UE_STANDIN_NUMERIC_PROPERTY(FInt16Property, int16, CASTCLASS_FInt16Property, "int16")
UE_STANDIN_NUMERIC_PROPERTY(FIntProperty, int32, CASTCLASS_FIntProperty, "int32")
UE_STANDIN_NUMERIC_PROPERTY(FInt64Property, int64, CASTCLASS_FInt64Property, "int64")
UE_STANDIN_NUMERIC_PROPERTY(FUInt16Property, uint16, CASTCLASS_FUInt16Property, "uint16")
UE_STANDIN_NUMERIC_PROPERTY(FUInt32Property, uint32, CASTCLASS_FUInt32Property, "uint32")
UE_STANDIN_NUMERIC_PROPERTY(FUInt64Property, uint64, CASTCLASS_FUInt64Property, "uint64")
UE_STANDIN_NUMERIC_PROPERTY(FFloatProperty, float, CASTCLASS_FFloatProperty, "float")
UE_STANDIN_NUMERIC_PROPERTY(FDoubleProperty, double, CASTCLASS_FDoubleProperty, "double")
#undef UE_STANDIN_NUMERIC_PROPERTY

/** A byte, or an enumeration stored in a byte (TEnumAsByte) when Enum is set. */
class COREUOBJECT_API FByteProperty : public TProperty_Numeric<uint8>
{
	DECLARE_FIELD(FByteProperty, FNumericProperty, CASTCLASS_FByteProperty)
public:
	using TProperty_Numeric<uint8>::TProperty_Numeric;
	UEnum* Enum = nullptr;
	UEnum* GetIntPropertyEnum() const override { return Enum; }
	FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
	bool SameType(const FProperty* Other) const override;
	void ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override;
	const TCHAR* ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const override;
};

class COREUOBJECT_API FBoolProperty : public FProperty
{
	DECLARE_FIELD(FBoolProperty, FProperty, CASTCLASS_FBoolProperty)
public:
	typedef bool TCppType;
	FBoolProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags);

	/** Native bool (Size 1, no mask) or a bit of a Size-byte bit-field holding BitMask. */
	void SetBoolSize(uint32 Size, bool bIsNativeBool = false, uint32 BitMask = 0);
	bool IsNativeBool() const { return bNativeBool; }
	uint8 GetFieldMask() const { return FieldMask; }
	uint8 GetByteMask() const { return ByteMask; }
	uint8 GetByteOffset() const { return ByteOffset; }
	uint8 GetFieldSize() const { return FieldSize; }

	bool GetPropertyValue(const void* A) const { return (((const uint8*)A)[ByteOffset] & FieldMask) != 0; }
	bool GetPropertyValue_InContainer(const void* A, int32 ArrayIndex = 0) const { return GetPropertyValue(ContainerPtrToValuePtr<void>(A, ArrayIndex)); }
	void SetPropertyValue(void* A, bool Value) const { uint8* Byte = (uint8*)A + ByteOffset; *Byte = (uint8)(((*Byte) & ~FieldMask) | (Value ? ByteMask : 0)); }
	void SetPropertyValue_InContainer(void* A, bool Value, int32 ArrayIndex = 0) const { SetPropertyValue(ContainerPtrToValuePtr<void>(A, ArrayIndex), Value); }
	static bool GetDefaultPropertyValue() { return false; }

	int32 GetMinAlignment() const override { return FieldSize; }
	bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
	void ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override;
	const TCHAR* ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const override;

protected:
	void InitializeValueInternal(void* Dest) const override;
	void DestroyValueInternal(void* Dest) const override {}
	void CopyValuesInternal(void* Dest, const void* Src, int32 Count) const override;

private:
	uint8 FieldSize = 1;
	uint8 ByteOffset = 0;
	uint8 ByteMask = 1;
	uint8 FieldMask = 0xFF;
	bool bNativeBool = true;
};

class COREUOBJECT_API FEnumProperty : public FProperty
{
	DECLARE_FIELD(FEnumProperty, FProperty, CASTCLASS_FEnumProperty)
public:
	FEnumProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags);
	~FEnumProperty() override;

	/** Sets the enum and the numeric property underneath (owned; uint8 when null). */
	void SetEnum(UEnum* InEnum);
	UEnum* GetEnum() const { return Enum; }
	FNumericProperty* GetUnderlyingProperty() const { return UnderlyingProp; }
	void AddCppProperty(FProperty* Inner);

	int32 GetMinAlignment() const override { return UnderlyingProp ? UnderlyingProp->GetMinAlignment() : 1; }
	bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
	bool SameType(const FProperty* Other) const override;
	void ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override;
	const TCHAR* ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const override;

protected:
	void InitializeValueInternal(void* Dest) const override;
	void DestroyValueInternal(void* Dest) const override {}
	void CopyValuesInternal(void* Dest, const void* Src, int32 Count) const override;

private:
	FNumericProperty* UnderlyingProp = nullptr;
	UEnum* Enum = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Strings

class COREUOBJECT_API FStrProperty : public TProperty_WithEqualityAndSerializer<FString, FProperty>
{
	DECLARE_FIELD(FStrProperty, FProperty, CASTCLASS_FStrProperty)
public:
	using TProperty_WithEqualityAndSerializer<FString, FProperty>::TProperty_WithEqualityAndSerializer;
	bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override { return TEXT("FString"); }
	void ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override;
	const TCHAR* ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const override;
};

class COREUOBJECT_API FNameProperty : public TProperty_WithEqualityAndSerializer<FName, FProperty>
{
	DECLARE_FIELD(FNameProperty, FProperty, CASTCLASS_FNameProperty)
public:
	using TProperty_WithEqualityAndSerializer<FName, FProperty>::TProperty_WithEqualityAndSerializer;
	FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override { return TEXT("FName"); }
	void ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override;
	const TCHAR* ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const override;
};

class COREUOBJECT_API FTextProperty : public TProperty<FText, FProperty>
{
	DECLARE_FIELD(FTextProperty, FProperty, CASTCLASS_FTextProperty)
public:
	using TProperty<FText, FProperty>::TProperty;
	bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override { return TEXT("FText"); }
	void ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override;
	const TCHAR* ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const override;
};

// ---------------------------------------------------------------------------------------------
// Object references

class COREUOBJECT_API FObjectPropertyBase : public FProperty
{
	DECLARE_FIELD(FObjectPropertyBase, FProperty, CASTCLASS_FObjectPropertyBase)
public:
	using FProperty::FProperty;
	UClass* PropertyClass = nullptr;

	void SetPropertyClass(UClass* NewPropertyClass) { PropertyClass = NewPropertyClass; }
	virtual UObject* GetObjectPropertyValue(const void* PropertyValueAddress) const = 0;
	virtual void SetObjectPropertyValue(void* PropertyValueAddress, UObject* Value) const = 0;
	UObject* GetObjectPropertyValue_InContainer(const void* ContainerAddress, int32 ArrayIndex = 0) const { return GetObjectPropertyValue(ContainerPtrToValuePtr<void>(ContainerAddress, ArrayIndex)); }
	void SetObjectPropertyValue_InContainer(void* ContainerAddress, UObject* Value, int32 ArrayIndex = 0) const { SetObjectPropertyValue(ContainerPtrToValuePtr<void>(ContainerAddress, ArrayIndex), Value); }
	bool ContainsObjectReference() const override { return true; }
	bool SameType(const FProperty* Other) const override;
	/** The class an imported object must be (PropertyClass, or MetaClass's holder for class properties). */
	virtual bool AllowObjectTypeReinterpretationTo(const FObjectPropertyBase* Other) const { return false; }

	/** "<ClassPath>'<ObjectPath>'" or "None". */
	static FString GetExportPath(const UObject* Object, const UObject* Parent = nullptr, const UObject* ExportRootScope = nullptr, uint32 PortFlags = 0);
	/** Reads an object reference; sets OutObject (null for None or ""); false when the text is not a reference
	 *  or names an object that cannot be found or loaded or is not a RequiredClass. */
	static bool ParseObjectPropertyValue(const FProperty* Property, UObject* OwnerObject, UClass* RequiredClass, uint32 PortFlags, const TCHAR*& Buffer, UObject*& OutObject, bool bAllowLoad = true);
	static UObject* FindImportedObject(const FProperty* Property, UObject* OwnerObject, UClass* ObjectClass, UClass* RequiredMetaClass, const TCHAR* Text, uint32 PortFlags = 0, bool bAllowLoad = true);

	void ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override;
	const TCHAR* ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const override;

protected:
	virtual UClass* GetRequiredImportClass() const { return PropertyClass; }
};

template <typename InTCppType>
class TFObjectPropertyBase : public TProperty<InTCppType, FObjectPropertyBase>
{
public:
	using TProperty<InTCppType, FObjectPropertyBase>::TProperty;
};

class COREUOBJECT_API FObjectProperty : public TFObjectPropertyBase<TObjectPtr<UObject>>
{
	DECLARE_FIELD(FObjectProperty, FObjectPropertyBase, CASTCLASS_FObjectProperty)
public:
	using TFObjectPropertyBase<TObjectPtr<UObject>>::TFObjectPropertyBase;
	UObject* GetObjectPropertyValue(const void* PropertyValueAddress) const override { return ((const TObjectPtr<UObject>*)PropertyValueAddress)->Get(); }
	void SetObjectPropertyValue(void* PropertyValueAddress, UObject* Value) const override { *(TObjectPtr<UObject>*)PropertyValueAddress = Value; }
	static UObject* GetPropertyValue(const void* A) { return ((const TObjectPtr<UObject>*)A)->Get(); }
	UObject* GetPropertyValue_InContainer(const void* A, int32 ArrayIndex = 0) const { return GetObjectPropertyValue_InContainer(A, ArrayIndex); }
	bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
	void VisitObjectReferences(void* Value, TFunctionRef<void(UObject*& Reference)> Visitor) const override;
};
typedef FObjectProperty FObjectPtrProperty;

class COREUOBJECT_API FClassProperty : public FObjectProperty
{
	DECLARE_FIELD(FClassProperty, FObjectProperty, CASTCLASS_FClassProperty)
public:
	using FObjectProperty::FObjectProperty;
	UClass* MetaClass = nullptr;
	void SetMetaClass(UClass* NewMetaClass) { MetaClass = NewMetaClass; }
	FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
	bool SameType(const FProperty* Other) const override;
	const TCHAR* ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const override;
};
typedef FClassProperty FClassPtrProperty;

class COREUOBJECT_API FWeakObjectProperty : public TFObjectPropertyBase<FWeakObjectPtr>
{
	DECLARE_FIELD(FWeakObjectProperty, FObjectPropertyBase, CASTCLASS_FWeakObjectProperty)
public:
	using TFObjectPropertyBase<FWeakObjectPtr>::TFObjectPropertyBase;
	UObject* GetObjectPropertyValue(const void* PropertyValueAddress) const override { return ((const FWeakObjectPtr*)PropertyValueAddress)->Get(); }
	void SetObjectPropertyValue(void* PropertyValueAddress, UObject* Value) const override { *(FWeakObjectPtr*)PropertyValueAddress = Value; }
	bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
	void VisitObjectReferences(void* Value, TFunctionRef<void(UObject*& Reference)> Visitor) const override;
};

/** Kept as a weak pointer in the stand-in (no lazy loading across maps). */
class COREUOBJECT_API FLazyObjectProperty : public TFObjectPropertyBase<FWeakObjectPtr>
{
	DECLARE_FIELD(FLazyObjectProperty, FObjectPropertyBase, CASTCLASS_FLazyObjectProperty)
public:
	using TFObjectPropertyBase<FWeakObjectPtr>::TFObjectPropertyBase;
	UObject* GetObjectPropertyValue(const void* PropertyValueAddress) const override { return ((const FWeakObjectPtr*)PropertyValueAddress)->Get(); }
	void SetObjectPropertyValue(void* PropertyValueAddress, UObject* Value) const override { *(FWeakObjectPtr*)PropertyValueAddress = Value; }
	bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
	void VisitObjectReferences(void* Value, TFunctionRef<void(UObject*& Reference)> Visitor) const override;
};

class COREUOBJECT_API FSoftObjectProperty : public TFObjectPropertyBase<FSoftObjectPtr>
{
	DECLARE_FIELD(FSoftObjectProperty, FObjectPropertyBase, CASTCLASS_FSoftObjectProperty)
public:
	using TFObjectPropertyBase<FSoftObjectPtr>::TFObjectPropertyBase;
	UObject* GetObjectPropertyValue(const void* PropertyValueAddress) const override { return ((const FSoftObjectPtr*)PropertyValueAddress)->Get(); }
	void SetObjectPropertyValue(void* PropertyValueAddress, UObject* Value) const override { *(FSoftObjectPtr*)PropertyValueAddress = Value; }
	bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
	void ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override;
	const TCHAR* ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const override;
};

class COREUOBJECT_API FSoftClassProperty : public FSoftObjectProperty
{
	DECLARE_FIELD(FSoftClassProperty, FSoftObjectProperty, CASTCLASS_FSoftClassProperty)
public:
	using FSoftObjectProperty::FSoftObjectProperty;
	UClass* MetaClass = nullptr;
	void SetMetaClass(UClass* NewMetaClass) { MetaClass = NewMetaClass; }
	FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
	bool SameType(const FProperty* Other) const override;
};

class COREUOBJECT_API FInterfaceProperty : public TProperty<FScriptInterface, FProperty>
{
	DECLARE_FIELD(FInterfaceProperty, FProperty, CASTCLASS_FInterfaceProperty)
public:
	using TProperty<FScriptInterface, FProperty>::TProperty;
	UClass* InterfaceClass = nullptr;
	void SetInterfaceClass(UClass* NewInterfaceClass) { InterfaceClass = NewInterfaceClass; }
	bool ContainsObjectReference() const override { return true; }
	bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
	bool SameType(const FProperty* Other) const override;
	void ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override;
	const TCHAR* ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const override;
};

// ---------------------------------------------------------------------------------------------
// Structs and containers

class COREUOBJECT_API FStructProperty : public FProperty
{
	DECLARE_FIELD(FStructProperty, FProperty, CASTCLASS_FStructProperty)
public:
	using FProperty::FProperty;
	UScriptStruct* Struct = nullptr;

	int32 GetMinAlignment() const override;
	bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
	bool SameType(const FProperty* Other) const override;
	bool ContainsObjectReference() const override;
	void VisitObjectReferences(void* Value, TFunctionRef<void(UObject*& Reference)> Visitor) const override;
	bool StandInLinkProperty() override;
	void ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override;
	const TCHAR* ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const override;

protected:
	void InitializeValueInternal(void* Dest) const override;
	void DestroyValueInternal(void* Dest) const override;
	void CopyValuesInternal(void* Dest, const void* Src, int32 Count) const override;
};

/** Same layout as TArray: element pointer (malloc'd), count, capacity. */
struct FScriptArray
{
	void* Data = nullptr;
	int32 ArrayNum = 0;
	int32 ArrayMax = 0;
	int32 Num() const { return ArrayNum; }
	void* GetData() { return Data; }
	const void* GetData() const { return Data; }
	bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < ArrayNum; }
};
static_assert(sizeof(FScriptArray) == sizeof(TArray<int32>), "FScriptArray must match TArray's layout");

/** The stand-in keeps reflected sets and maps as element lists (unique by Identical, insertion order). Native
 *  TSet/TMap members cannot be reflected; keep them unreflected. */
struct FScriptSet { FScriptArray Elements; };
struct FScriptMap { FScriptArray Pairs; };

enum class EArrayPropertyFlags : uint8 { None, UsesMemoryImageAllocator };
enum class EMapPropertyFlags : uint8 { None, UsesMemoryImageAllocator };

class COREUOBJECT_API FArrayProperty : public TProperty<FScriptArray, FProperty>
{
	DECLARE_FIELD(FArrayProperty, FProperty, CASTCLASS_FArrayProperty)
public:
	FArrayProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags);
	~FArrayProperty() override;

	FProperty* Inner = nullptr;
	EArrayPropertyFlags ArrayFlags = EArrayPropertyFlags::None;
	void AddCppProperty(FProperty* Property);

	bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
	FString GetCPPMacroType(FString& ExtendedTypeText) const override;
	bool SameType(const FProperty* Other) const override;
	bool ContainsObjectReference() const override { return Inner && Inner->ContainsObjectReference(); }
	void VisitObjectReferences(void* Value, TFunctionRef<void(UObject*& Reference)> Visitor) const override;
	bool StandInLinkProperty() override;
	void ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override;
	const TCHAR* ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const override;

protected:
	void InitializeValueInternal(void* Dest) const override;
	void DestroyValueInternal(void* Dest) const override;
	void CopyValuesInternal(void* Dest, const void* Src, int32 Count) const override;
};

class COREUOBJECT_API FSetProperty : public TProperty<FScriptSet, FProperty>
{
	DECLARE_FIELD(FSetProperty, FProperty, CASTCLASS_FSetProperty)
public:
	FSetProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags);
	~FSetProperty() override;

	FProperty* ElementProp = nullptr;
	void AddCppProperty(FProperty* Property);

	bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
	FString GetCPPMacroType(FString& ExtendedTypeText) const override;
	bool SameType(const FProperty* Other) const override;
	bool ContainsObjectReference() const override { return ElementProp && ElementProp->ContainsObjectReference(); }
	void VisitObjectReferences(void* Value, TFunctionRef<void(UObject*& Reference)> Visitor) const override;
	bool StandInLinkProperty() override;
	void ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override;
	const TCHAR* ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const override;

protected:
	void InitializeValueInternal(void* Dest) const override;
	void DestroyValueInternal(void* Dest) const override;
	void CopyValuesInternal(void* Dest, const void* Src, int32 Count) const override;
};

class COREUOBJECT_API FMapProperty : public TProperty<FScriptMap, FProperty>
{
	DECLARE_FIELD(FMapProperty, FProperty, CASTCLASS_FMapProperty)
public:
	FMapProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags);
	~FMapProperty() override;

	FProperty* KeyProp = nullptr;
	FProperty* ValueProp = nullptr;
	EMapPropertyFlags MapFlags = EMapPropertyFlags::None;
	/** Key first, then AddCppProperty again for the value. */
	void AddCppProperty(FProperty* Property);
	/** Offset of the value inside one pair, and the pair's size. */
	int32 GetValueOffsetInPair() const { return ValueOffset; }
	int32 GetPairSize() const { return PairSize; }

	bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
	FString GetCPPMacroType(FString& ExtendedTypeText) const override;
	bool SameType(const FProperty* Other) const override;
	bool ContainsObjectReference() const override { return (KeyProp && KeyProp->ContainsObjectReference()) || (ValueProp && ValueProp->ContainsObjectReference()); }
	void VisitObjectReferences(void* Value, TFunctionRef<void(UObject*& Reference)> Visitor) const override;
	bool StandInLinkProperty() override;
	void ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override;
	const TCHAR* ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const override;

protected:
	void InitializeValueInternal(void* Dest) const override;
	void DestroyValueInternal(void* Dest) const override;
	void CopyValuesInternal(void* Dest, const void* Src, int32 Count) const override;

private:
	int32 ValueOffset = 0;
	int32 PairSize = 0;
};

class COREUOBJECT_API FOptionalProperty : public FProperty
{
	DECLARE_FIELD(FOptionalProperty, FProperty, CASTCLASS_FOptionalProperty)
public:
	FOptionalProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags);
	~FOptionalProperty() override;

	void SetValueProperty(FProperty* InValueProperty);
	FProperty* GetValueProperty() const { return ValueProperty; }
	bool IsSet(const void* Data) const;
	void* MarkSetAndGetInitializedValuePointerToReplace(void* Data) const;
	void MarkUnset(void* Data) const;
	const void* GetValuePointerForRead(const void* Data) const { return Data; }

	int32 GetMinAlignment() const override { return ValueProperty ? ValueProperty->GetMinAlignment() : 1; }
	bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
	bool SameType(const FProperty* Other) const override;
	bool StandInLinkProperty() override;
	void ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override;
	const TCHAR* ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const override;

protected:
	void InitializeValueInternal(void* Dest) const override;
	void DestroyValueInternal(void* Dest) const override;
	void CopyValuesInternal(void* Dest, const void* Src, int32 Count) const override;

private:
	FProperty* ValueProperty = nullptr;
	int32 SetFlagOffset = 0;
};

// ---------------------------------------------------------------------------------------------
// Delegates and field paths

class COREUOBJECT_API FDelegateProperty : public TProperty_WithEqualityAndSerializer<FScriptDelegate, FProperty>
{
	DECLARE_FIELD(FDelegateProperty, FProperty, CASTCLASS_FDelegateProperty)
public:
	using TProperty_WithEqualityAndSerializer<FScriptDelegate, FProperty>::TProperty_WithEqualityAndSerializer;
	UFunction* SignatureFunction = nullptr;
	FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
	bool SameType(const FProperty* Other) const override;
	void ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override;
	const TCHAR* ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const override;
};

class COREUOBJECT_API FMulticastDelegateProperty : public TProperty_WithEqualityAndSerializer<FMulticastScriptDelegate, FProperty>
{
	DECLARE_FIELD(FMulticastDelegateProperty, FProperty, CASTCLASS_FMulticastDelegateProperty)
public:
	using TProperty_WithEqualityAndSerializer<FMulticastScriptDelegate, FProperty>::TProperty_WithEqualityAndSerializer;
	UFunction* SignatureFunction = nullptr;
	const FMulticastScriptDelegate* GetMulticastDelegate(const void* PropertyValue) const { return (const FMulticastScriptDelegate*)PropertyValue; }
	void SetMulticastDelegate(void* PropertyValue, FMulticastScriptDelegate ScriptDelegate) const { *(FMulticastScriptDelegate*)PropertyValue = ScriptDelegate; }
	void AddDelegate(FScriptDelegate ScriptDelegate, UObject* Parent = nullptr, void* PropertyValue = nullptr) const;
	void RemoveDelegate(const FScriptDelegate& ScriptDelegate, UObject* Parent = nullptr, void* PropertyValue = nullptr) const;
	void ClearDelegate(UObject* Parent = nullptr, void* PropertyValue = nullptr) const;
	FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
	bool SameType(const FProperty* Other) const override;
	void ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override;
	const TCHAR* ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const override;
};

class COREUOBJECT_API FMulticastInlineDelegateProperty : public FMulticastDelegateProperty
{
	DECLARE_FIELD(FMulticastInlineDelegateProperty, FMulticastDelegateProperty, CASTCLASS_FMulticastInlineDelegateProperty)
public:
	using FMulticastDelegateProperty::FMulticastDelegateProperty;
};

/** Sparse delegates keep a full invocation list in the stand-in (the engine stores them outside the object). */
class COREUOBJECT_API FMulticastSparseDelegateProperty : public FMulticastDelegateProperty
{
	DECLARE_FIELD(FMulticastSparseDelegateProperty, FMulticastDelegateProperty, CASTCLASS_FMulticastSparseDelegateProperty)
public:
	using FMulticastDelegateProperty::FMulticastDelegateProperty;
};

class COREUOBJECT_API FFieldPathProperty : public TProperty_WithEqualityAndSerializer<FFieldPath, FProperty>
{
	DECLARE_FIELD(FFieldPathProperty, FProperty, CASTCLASS_FFieldPathProperty)
public:
	using TProperty_WithEqualityAndSerializer<FFieldPath, FProperty>::TProperty_WithEqualityAndSerializer;
	FFieldClass* PropertyClass = nullptr;
	FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
	void ExportValueText(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override;
	const TCHAR* ImportValueText(const TCHAR* Buffer, void* Data, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const override;
};

// ---------------------------------------------------------------------------------------------
// Inline members of FProperty

inline void* FProperty::ContainerVoidPtrToValuePtr(void* ContainerPtr, int32 ArrayIndex) const
{
	checkf(ArrayIndex >= 0 && ArrayIndex < ArrayDim, TEXT("Array index %d out of bounds for property %s (dimension %d)"), ArrayIndex, *GetName(), ArrayDim);
	uint8* Base = (uint8*)ContainerPtr;
	if (bStandInInObjectBag)
	{
		Base = static_cast<UObjectBase*>((UObject*)ContainerPtr)->GetStandInPropertyBag();
		checkf(Base, TEXT("Property %s is kept beside the object, but the container has no property block"), *GetName());
	}
	return Base + Offset_Internal + (SIZE_T)ElementSize * ArrayIndex;
}

// ---------------------------------------------------------------------------------------------
// Container helpers

class COREUOBJECT_API FScriptArrayHelper
{
public:
	FScriptArrayHelper(const FArrayProperty* InProperty, const void* InArray);
	static FScriptArrayHelper CreateHelperFormInnerProperty(FProperty* InInnerProperty, const void* InArray);

	int32 Num() const { return Array->ArrayNum; }
	int32 NumUnchecked() const { return Array->ArrayNum; }
	bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Num(); }
	uint8* GetRawPtr(int32 Index = 0);
	const uint8* GetRawPtr(int32 Index = 0) const { return const_cast<FScriptArrayHelper*>(this)->GetRawPtr(Index); }
	int32 AddValue() { return AddValues(1); }
	int32 AddValues(int32 Count);
	int32 AddUninitializedValue() { return AddValue(); }
	void InsertValues(int32 Index, int32 Count = 1);
	void RemoveValues(int32 Index, int32 Count = 1);
	void EmptyValues(int32 Slack = 0);
	void EmptyAndAddValues(int32 Count) { EmptyValues(Count); AddValues(Count); }
	void EmptyAndAddUninitializedValues(int32 Count) { EmptyAndAddValues(Count); }
	void Resize(int32 NewNum);
	bool ExpandForIndex(int32 Index);
	void SwapValues(int32 A, int32 B);
	void MoveAssign(void* InOtherArray);
	FProperty* GetInnerProperty() const { return Inner; }

private:
	FScriptArrayHelper(FProperty* InInner, const void* InArray);
	void Reallocate(int32 NewMax);
	FProperty* Inner;
	FScriptArray* Array;
	int32 ElementSize;
};

class COREUOBJECT_API FScriptArrayHelper_InContainer : public FScriptArrayHelper
{
public:
	FScriptArrayHelper_InContainer(const FArrayProperty* InProperty, const void* InContainer, int32 FixedArrayIndex = 0)
		: FScriptArrayHelper(InProperty, InProperty->ContainerPtrToValuePtr<void>(InContainer, FixedArrayIndex)) {}
};

class COREUOBJECT_API FScriptSetHelper
{
public:
	FScriptSetHelper(const FSetProperty* InProperty, const void* InSet);
	int32 Num() const { return Elements.Num(); }
	int32 GetMaxIndex() const { return Elements.Num(); }
	bool IsValidIndex(int32 Index) const { return Elements.IsValidIndex(Index); }
	uint8* GetElementPtr(int32 Index) { return Elements.GetRawPtr(Index); }
	const uint8* GetElementPtr(int32 Index) const { return Elements.GetRawPtr(Index); }
	FProperty* GetElementProperty() const { return ElementProp; }
	int32 AddDefaultValue_Invalid_NeedsRehash() { return Elements.AddValue(); }
	/** Drops later duplicates (sets stay unique). */
	void Rehash();
	void EmptyElements(int32 Slack = 0) { Elements.EmptyValues(Slack); }
	void RemoveAt(int32 Index, int32 Count = 1) { Elements.RemoveValues(Index, Count); }
	int32 FindElementIndex(const void* ElementToFind) const;
	/** Adds a copy unless an identical element is there; the element's index. */
	int32 AddElement(const void* ElementToAdd);
	bool RemoveElement(const void* ElementToRemove);
private:
	FProperty* ElementProp;
	FScriptArrayHelper Elements;
};
typedef FScriptSetHelper FScriptSetHelper_InContainer_Base;

class COREUOBJECT_API FScriptSetHelper_InContainer : public FScriptSetHelper
{
public:
	FScriptSetHelper_InContainer(const FSetProperty* InProperty, const void* InContainer, int32 FixedArrayIndex = 0)
		: FScriptSetHelper(InProperty, InProperty->ContainerPtrToValuePtr<void>(InContainer, FixedArrayIndex)) {}
};

class COREUOBJECT_API FScriptMapHelper
{
public:
	FScriptMapHelper(const FMapProperty* InProperty, const void* InMap);
	int32 Num() const { return Pairs.Num(); }
	int32 GetMaxIndex() const { return Pairs.Num(); }
	bool IsValidIndex(int32 Index) const { return Pairs.IsValidIndex(Index); }
	uint8* GetPairPtr(int32 Index) { return Pairs.GetRawPtr(Index); }
	uint8* GetKeyPtr(int32 Index) { return Pairs.GetRawPtr(Index); }
	uint8* GetValuePtr(int32 Index) { return Pairs.GetRawPtr(Index) + MapProperty->GetValueOffsetInPair(); }
	const uint8* GetKeyPtr(int32 Index) const { return const_cast<FScriptMapHelper*>(this)->GetKeyPtr(Index); }
	const uint8* GetValuePtr(int32 Index) const { return const_cast<FScriptMapHelper*>(this)->GetValuePtr(Index); }
	FProperty* GetKeyProperty() const { return MapProperty->KeyProp; }
	FProperty* GetValueProperty() const { return MapProperty->ValueProp; }
	int32 AddDefaultValue_Invalid_NeedsRehash() { return Pairs.AddValue(); }
	/** Keeps the last pair of each key at the first one's place (a re-added key replaces the value). */
	void Rehash();
	void EmptyValues(int32 Slack = 0) { Pairs.EmptyValues(Slack); }
	void RemoveAt(int32 Index, int32 Count = 1) { Pairs.RemoveValues(Index, Count); }
	int32 FindMapIndexWithKey(const void* KeyPtr) const;
	uint8* FindValueFromHash(const void* KeyPtr) { const int32 I = FindMapIndexWithKey(KeyPtr); return I == INDEX_NONE ? nullptr : GetValuePtr(I); }
	/** The value of the key, added (default value) when missing. */
	void* FindOrAdd(const void* KeyPtr);
	void AddPair(const void* KeyPtr, const void* ValuePtr);
	bool RemovePair(const void* KeyPtr);
private:
	const FMapProperty* MapProperty;
	FScriptArrayHelper Pairs;
};

class COREUOBJECT_API FScriptMapHelper_InContainer : public FScriptMapHelper
{
public:
	FScriptMapHelper_InContainer(const FMapProperty* InProperty, const void* InContainer, int32 FixedArrayIndex = 0)
		: FScriptMapHelper(InProperty, InProperty->ContainerPtrToValuePtr<void>(InContainer, FixedArrayIndex)) {}
};

// ---------------------------------------------------------------------------------------------
// Field iteration

namespace EFieldIteratorFlags
{
	enum SuperClassFlags { ExcludeSuper = 0, IncludeSuper };
	enum DeprecatedPropertyFlags { ExcludeDeprecated = 0, IncludeDeprecated };
	enum InterfaceClassFlags { ExcludeInterfaces = 0, IncludeInterfaces };
}

/** Fields of type T declared in the struct, then in each super (engine defaults: supers and deprecated
 *  properties included, interfaces excluded). With IncludeInterfaces, a class's interface fields follow. */
template <class T>
class TFieldIterator
{
public:
	TFieldIterator(const UStruct* InStruct,
		EFieldIteratorFlags::SuperClassFlags SuperClassFlags = EFieldIteratorFlags::IncludeSuper,
		EFieldIteratorFlags::DeprecatedPropertyFlags DeprecatedFieldFlags = EFieldIteratorFlags::IncludeDeprecated,
		EFieldIteratorFlags::InterfaceClassFlags InterfaceFieldFlags = EFieldIteratorFlags::ExcludeInterfaces)
		: bIncludeSuper(SuperClassFlags == EFieldIteratorFlags::IncludeSuper)
		, bIncludeDeprecated(DeprecatedFieldFlags == EFieldIteratorFlags::IncludeDeprecated)
		, bIncludeInterfaces(InterfaceFieldFlags == EFieldIteratorFlags::IncludeInterfaces)
	{
		if (InStruct) { Structs.Add(InStruct); }
		if (bIncludeInterfaces && InStruct && InStruct->IsA(UClass::StaticClass()))
		{
			for (const UClass* C = (const UClass*)InStruct; C; C = bIncludeSuper ? C->GetSuperClass() : nullptr)
			{
				for (const FImplementedInterface& I : C->Interfaces) { if (I.Class) { Interfaces.AddUnique(I.Class); } }
			}
		}
		StartStruct();
		Settle();
	}

	explicit operator bool() const { return Current != nullptr; }
	bool operator!() const { return Current == nullptr; }
	TFieldIterator& operator++() { Advance(); Settle(); return *this; }
	T* operator*() const { return (T*)Current; }
	T* operator->() const { return (T*)Current; }
	const UStruct* GetStruct() const { return Structs.Num() ? Structs.Last() : nullptr; }
	bool operator==(const TFieldIterator& Other) const { return Current == Other.Current; }
	bool operator!=(const TFieldIterator& Other) const { return Current != Other.Current; }

private:
	static constexpr bool bIsFField = std::is_base_of_v<FField, T>;
	using FNode = std::conditional_t<bIsFField, FField, UField>;

	void StartStruct()
	{
		const UStruct* S = Structs.Num() ? Structs.Last() : nullptr;
		if (!S) { Current = nullptr; return; }
		if constexpr (bIsFField) { Current = S->ChildProperties; } else { Current = S->Children; }
	}
	void Advance()
	{
		if (Current) { Current = Current->Next; }
	}
	bool Accept(FNode* Node) const
	{
		if constexpr (bIsFField)
		{
			if (!CastField<T>(Node)) { return false; }
			if (!bIncludeDeprecated)
			{
				if (const FProperty* P = CastField<FProperty>(Node)) { if (P->HasAnyPropertyFlags(CPF_Deprecated)) { return false; } }
			}
			return true;
		}
		else { return Node->IsA(T::StaticClass()); }
	}
	void Settle()
	{
		for (;;)
		{
			while (Current && !Accept(Current)) { Current = Current->Next; }
			if (Current) { return; }
			const UStruct* S = Structs.Num() ? Structs.Last() : nullptr;
			if (!S) { return; }
			const UStruct* NextStruct = bIncludeSuper && !bInInterfaces ? S->GetSuperStruct() : nullptr;
			if (!NextStruct && InterfaceIndex < Interfaces.Num())
			{
				bInInterfaces = true;
				NextStruct = Interfaces[InterfaceIndex++];
			}
			if (!NextStruct) { return; }
			Structs.Add(NextStruct);
			StartStruct();
		}
	}

	TArray<const UStruct*> Structs;
	TArray<const UClass*> Interfaces;
	int32 InterfaceIndex = 0;
	FNode* Current = nullptr;
	bool bIncludeSuper;
	bool bIncludeDeprecated;
	bool bIncludeInterfaces;
	bool bInInterfaces = false;
};

template <class T>
struct TFieldRange
{
	TFieldRange(const UStruct* InStruct,
		EFieldIteratorFlags::SuperClassFlags SuperClassFlags = EFieldIteratorFlags::IncludeSuper,
		EFieldIteratorFlags::DeprecatedPropertyFlags DeprecatedFieldFlags = EFieldIteratorFlags::IncludeDeprecated,
		EFieldIteratorFlags::InterfaceClassFlags InterfaceFieldFlags = EFieldIteratorFlags::ExcludeInterfaces)
		: Begin(InStruct, SuperClassFlags, DeprecatedFieldFlags, InterfaceFieldFlags) {}

	struct FIterator
	{
		TFieldIterator<T>* It;
		T* operator*() const { return **It; }
		FIterator& operator++() { ++(*It); return *this; }
		bool operator!=(const FIterator&) const { return (bool)(*It); }
	};
	FIterator begin() { return FIterator{ &Begin }; }
	FIterator end() { return FIterator{ &Begin }; }

	TFieldIterator<T> Begin;
};

// ---------------------------------------------------------------------------------------------
// Edit notifications

namespace EPropertyChangeType
{
	typedef uint32 Type;
	const Type Unspecified = 1 << 0;
	const Type ArrayAdd = 1 << 1;
	const Type ArrayRemove = 1 << 2;
	const Type ArrayClear = 1 << 3;
	const Type ValueSet = 1 << 4;
	const Type Duplicate = 1 << 5;
	const Type Interactive = 1 << 6;
	const Type Redirected = 1 << 7;
	const Type ArrayMove = 1 << 8;
	const Type ToggleEditable = 1 << 9;
}

struct FPropertyChangedEvent
{
	FPropertyChangedEvent(FProperty* InProperty, EPropertyChangeType::Type InChangeType = EPropertyChangeType::Unspecified, TArray<const UObject*> InTopLevelObjects = TArray<const UObject*>())
		: Property(InProperty), MemberProperty(InProperty), ChangeType(InChangeType), TopLevelObjects(MoveTemp(InTopLevelObjects)) {}

	FName GetPropertyName() const { return Property ? Property->GetFName() : NAME_None; }
	FName GetMemberPropertyName() const { return MemberProperty ? MemberProperty->GetFName() : NAME_None; }
	int32 GetNumObjectsBeingEdited() const { return TopLevelObjects.Num(); }
	const UObject* GetObjectBeingEdited(int32 Index) const { return TopLevelObjects.IsValidIndex(Index) ? TopLevelObjects[Index] : nullptr; }
	void SetActiveMemberProperty(FProperty* InActiveMemberProperty) { MemberProperty = InActiveMemberProperty; }

	FProperty* Property;
	FProperty* MemberProperty;
	EPropertyChangeType::Type ChangeType;
	int32 ObjectIteratorIndex = INDEX_NONE;

private:
	TArray<const UObject*> TopLevelObjects;
};

struct FPropertyChangedChainEvent : public FPropertyChangedEvent
{
	using FPropertyChangedEvent::FPropertyChangedEvent;
};
