// Reflected types: UField, UStruct, UScriptStruct, UClass, UFunction, UEnum.
//
// - Every type registers with its package, super, flags, metadata and fields in declaration order. Types come
//   from the reflection catalogue (CoreUObject/Catalogue/*.json, loaded at start-up) and from native classes and
//   structs (DECLARE_CLASS / IMPLEMENT_CLASS, native struct descriptions), matched by path.
// - Layout is computed on first use (StandInLink): a property with a C++ member of the same name in a native
//   class or struct uses that member; the others live in the object's property block (classes) or in the
//   struct's own layout (structs that have no C++ type).
// - FindPropertyByName ignores case and searches supers. TFieldIterator (UnrealType.h) yields own fields first,
//   then each super's. Function parameters are in declaration order with "ReturnValue" last.
// - UEnum: entries of namespaced and enum-class enums are stored as "EName::Value", the others as "Value"; the
//   implicit "<Prefix>_MAX" entry counts in NumEnums. GetNameStringByValue gives the short name;
//   GetValueByNameString tries the text, then "EName::Text", ignoring case, else INDEX_NONE.
// - GetDefaultObject(true) makes the class default object on first use: super's values, then catalogue
//   defaults; default sub-objects are made under it by name.
#pragma once

#include "UObject/Object.h"
#include "UObject/Field.h"
#include "UObject/Script.h"

class FProperty;
class UFunction;
class UClass;
struct FFrame;
namespace UE::CoreUObject::Private { struct FClassNativeInfo; struct FStructNativeInfo; class FObjectRegistry; }

/** Base of reflected types that are objects (structs, classes, functions, enums). */
class COREUOBJECT_API UField : public UObject
{
	DECLARE_CLASS(UField, UObject, CLASS_Abstract, CASTCLASS_UField, TEXT("/Script/CoreUObject"), COREUOBJECT_API)
public:
	UField() = default;

	UClass* GetOwnerClass() const;
	UStruct* GetOwnerStruct() const;

	bool HasMetaData(const TCHAR* Key) const { return FindMetaData(FName(Key)) != nullptr; }
	bool HasMetaData(const FName& Key) const { return FindMetaData(Key) != nullptr; }
	const FString* FindMetaData(const TCHAR* Key) const { return FindMetaData(FName(Key)); }
	const FString* FindMetaData(const FName& Key) const;
	const FString& GetMetaData(const TCHAR* Key) const { return GetMetaData(FName(Key)); }
	const FString& GetMetaData(const FName& Key) const;
	bool GetBoolMetaData(const TCHAR* Key) const { return GetMetaData(Key).Equals(TEXT("true"), ESearchCase::IgnoreCase); }
	bool GetBoolMetaData(const FName& Key) const { return GetMetaData(Key).Equals(TEXT("true"), ESearchCase::IgnoreCase); }
	void SetMetaData(const TCHAR* Key, const TCHAR* InValue) { SetMetaData(FName(Key), FString(InValue)); }
	void SetMetaData(const FName& Key, const FString& InValue);
	void RemoveMetaData(const TCHAR* Key) { RemoveMetaData(FName(Key)); }
	void RemoveMetaData(const FName& Key);
	const TMap<FName, FString>& GetMetaDataMap() const { return MetaData; }
	/** "DisplayName" metadata, else the name (a class's without the "_C" of generated classes). */
	FText GetDisplayNameText() const;
	FText GetToolTipText(bool bShortTooltip = false) const;

	UField* Next = nullptr;

private:
	TMap<FName, FString> MetaData;
};

class COREUOBJECT_API UStruct : public UField
{
	DECLARE_CLASS(UStruct, UField, CLASS_None, CASTCLASS_UStruct, TEXT("/Script/CoreUObject"), COREUOBJECT_API)
public:
	UStruct() = default;

	UStruct* GetSuperStruct() const { return SuperStruct; }
	void SetSuperStruct(UStruct* NewSuperStruct);
	UStruct* GetInheritanceSuper() const { return SuperStruct; }
	bool IsChildOf(const UStruct* SomeBase) const;
	template <class T> bool IsChildOf() const { return IsChildOf(T::StaticClass()); }

	/** Case-insensitive, searches supers. */
	FProperty* FindPropertyByName(FName InName) const;

	/** Appends a property (declaration order). */
	void AddCppProperty(FProperty* Property);
	/** Appends a function or other field object. */
	void AddChildField(UField* Field);

	int32 GetPropertiesSize() const;
	int32 GetStructureSize() const { return GetPropertiesSize(); }
	int32 GetMinAlignment() const;
	virtual const TCHAR* GetPrefixCPP() const { return TEXT("F"); }

	/** Constructs every property of the struct (own and inherited) in Dest. */
	void InitializeStruct(void* Dest, int32 ArrayDim = 1) const;
	void DestroyStruct(void* Dest, int32 ArrayDim = 1) const;

	/** Stand-in: computes the layout (offsets, sizes) once; every use of the layout calls it. */
	virtual void StandInLink();
	bool IsStandInLinked() const { return bStandInLinked; }
	/** Makes the layout again (after a Blueprint compile changed the fields). Objects made with the old layout
	 *  must not be used afterwards: a compile makes a new default object, and subclasses relink too. */
	void StaticLink(bool bRelinkExistingProperties = false);

	/** Properties declared here, in order (linked list through Next). */
	FField* ChildProperties = nullptr;
	/** Functions declared here, in order (linked list through Next). */
	UField* Children = nullptr;
	/** Every property (own and inherited) after linking, supers first. */
	TArray<FProperty*> StandInAllProperties;
	/** Stand-in: default values (property text forms) the catalogue gives: own properties' defaults, then
	 *  overrides of inherited ones. Applied to a class's default object and to each new value of a struct
	 *  that has no C++ type. */
	TArray<TPair<FName, FString>> StandInDefaultValues;

protected:
	UStruct* SuperStruct = nullptr;
	int32 PropertiesSize = 0;
	int32 MinAlignment = 1;
	bool bStandInLinked = false;
	bool bStandInLinking = false;
};

/** Native operations of a C++ struct (construct, destroy, copy, compare, text overrides). */
class COREUOBJECT_API ICppStructOps
{
public:
	ICppStructOps(int32 InSize, int32 InAlignment) : Size(InSize), Alignment(InAlignment) {}
	virtual ~ICppStructOps() = default;
	int32 GetSize() const { return Size; }
	int32 GetAlignment() const { return Alignment; }
	virtual void Construct(void* Dest) = 0;
	virtual void Destruct(void* Dest) = 0;
	virtual bool Copy(void* Dest, const void* Src, int32 ArrayDim) = 0;
	virtual bool HasIdentical() const = 0;
	virtual bool Identical(const void* A, const void* B, uint32 PortFlags, bool& bOutResult) = 0;
	/** Native text form (e.g. a GUID as 32 hex digits); false when the struct uses the member form. */
	virtual bool HasExportTextItem() const { return false; }
	virtual bool ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) { return false; }
	virtual bool HasImportTextItem() const { return false; }
	virtual bool ImportTextItem(const TCHAR*& Buffer, void* Data, int32 PortFlags, UObject* OwnerObject, FOutputDevice* ErrorText) { return false; }
private:
	int32 Size;
	int32 Alignment;
};

template <typename CPPSTRUCT>
class TCppStructOps : public ICppStructOps
{
public:
	TCppStructOps() : ICppStructOps((int32)sizeof(CPPSTRUCT), (int32)alignof(CPPSTRUCT)) {}
	void Construct(void* Dest) override { ::new (Dest) CPPSTRUCT(); }
	void Destruct(void* Dest) override { static_cast<CPPSTRUCT*>(Dest)->~CPPSTRUCT(); }
	bool Copy(void* Dest, const void* Src, int32 ArrayDim) override
	{
		for (int32 i = 0; i < ArrayDim; ++i) { static_cast<CPPSTRUCT*>(Dest)[i] = static_cast<const CPPSTRUCT*>(Src)[i]; }
		return true;
	}
	bool HasIdentical() const override { return requires(const CPPSTRUCT& A, const CPPSTRUCT& B) { { A == B } -> std::convertible_to<bool>; }; }
	bool Identical(const void* A, const void* B, uint32 PortFlags, bool& bOutResult) override
	{
		if constexpr (requires(const CPPSTRUCT& X, const CPPSTRUCT& Y) { { X == Y } -> std::convertible_to<bool>; })
		{
			bOutResult = *static_cast<const CPPSTRUCT*>(A) == *static_cast<const CPPSTRUCT*>(B);
			return true;
		}
		else { return false; }
	}
};

class COREUOBJECT_API UScriptStruct : public UStruct
{
	DECLARE_CLASS(UScriptStruct, UStruct, CLASS_None, CASTCLASS_UScriptStruct, TEXT("/Script/CoreUObject"), COREUOBJECT_API)
public:
	UScriptStruct() = default;

	typedef ::ICppStructOps ICppStructOps;
	template <class CPPSTRUCT> using TCppStructOps = ::TCppStructOps<CPPSTRUCT>;

	EStructFlags StructFlags = STRUCT_NoFlags;

	ICppStructOps* GetCppStructOps() const { return CppStructOps; }
	void SetCppStructOps(ICppStructOps* Ops) { CppStructOps = Ops; }
	bool IsNative() const { return CppStructOps != nullptr; }
	FString GetStructCPPName() const { return FString(TEXT("F")) + GetName(); }

	void InitializeStruct(void* Dest, int32 ArrayDim = 1) const;
	void DestroyStruct(void* Dest, int32 ArrayDim = 1) const;
	void CopyScriptStruct(void* Dest, const void* Src, int32 ArrayDim = 1) const;
	void ClearScriptStruct(void* Dest, int32 ArrayDim = 1) const;
	bool CompareScriptStruct(const void* A, const void* B, uint32 PortFlags) const;

	/** "(Member=Value,...)" with every member in order, or the native form. */
	void ExportText(FString& ValueStr, const void* Value, const void* Defaults, UObject* OwnerObject, int32 PortFlags, UObject* ExportRootScope, bool bAllowNativeOverride = true) const;
	/** Members in any order; missing members keep their values; unknown ones are skipped. Returns the
	 *  position after the closing ')' or null. */
	const TCHAR* ImportText(const TCHAR* Buffer, void* Value, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText, const FString& StructName, bool bAllowNativeOverride = true) const;

	void StandInLink() override;

private:
	ICppStructOps* CppStructOps = nullptr;
};

/** An interface a class implements (native interfaces have a pointer offset; Blueprint ones do not). */
struct FImplementedInterface
{
	UClass* Class = nullptr;
	int32 PointerOffset = 0;
	bool bImplementedByK2 = false;
	FImplementedInterface() = default;
	FImplementedInterface(UClass* InClass, int32 InOffset, bool bInImplementedByK2) : Class(InClass), PointerOffset(InOffset), bImplementedByK2(bInImplementedByK2) {}
};

namespace EIncludeSuperFlag { enum Type { ExcludeSuper, IncludeSuper }; }

typedef UObject* (*FStandInClassConstructor)(const FObjectInitializer& Initializer);

class COREUOBJECT_API UClass : public UStruct
{
	DECLARE_CLASS(UClass, UStruct, CLASS_None, CASTCLASS_UClass, TEXT("/Script/CoreUObject"), COREUOBJECT_API)
public:
	UClass() = default;

	EClassFlags ClassFlags = CLASS_None;
	EClassCastFlags ClassCastFlags = CASTCLASS_None;
	UClass* ClassWithin = nullptr;
	FName ClassConfigName;
	TArray<FImplementedInterface> Interfaces;
	/** The Blueprint that made a generated class. */
	UObject* ClassGeneratedBy = nullptr;
	/** Counter of MakeUniqueObjectName; only grows. */
	int32 ClassUnique = 0;

	UClass* GetSuperClass() const { return (UClass*)GetSuperStruct(); }
	bool HasAnyClassFlags(EClassFlags FlagsToCheck) const { return (ClassFlags & FlagsToCheck) != 0; }
	bool HasAllClassFlags(EClassFlags FlagsToCheck) const { return (ClassFlags & FlagsToCheck) == FlagsToCheck; }
	EClassFlags GetClassFlags() const { return ClassFlags; }
	bool HasAnyCastFlag(EClassCastFlags FlagToCheck) const { return (ClassCastFlags & FlagToCheck) != 0; }
	bool HasAllCastFlags(EClassCastFlags FlagsToCheck) const { return (ClassCastFlags & FlagsToCheck) == FlagsToCheck; }
	bool IsNative() const { return HasAnyClassFlags(CLASS_Native); }
	const TCHAR* GetPrefixCPP() const override;

	UObject* GetDefaultObject(bool bCreateIfNeeded = true) const;
	template <class T> T* GetDefaultObject() const { return (T*)GetDefaultObject(); }
	FName GetDefaultObjectName() const;
	UObject* InternalCreateDefaultObjectWrapper() const;

	UFunction* FindFunctionByName(FName InName, EIncludeSuperFlag::Type IncludeSuper = EIncludeSuperFlag::IncludeSuper) const;
	void AddFunctionToFunctionMap(UFunction* Function, FName FuncName);
	void RemoveFunctionFromFunctionMap(UFunction* Function);
	bool ImplementsInterface(const UClass* SomeInterface) const;
	void* GetInterfaceAddress(const UObject* Object, const UClass* InterfaceClass) const;

	/** A class by full path ("/Script/Engine.Actor") or short name ("Actor", first in registration order). */
	template <typename T>
	static T* TryFindTypeSlow(const FString& InPathNameOrShortName, EFindFirstObjectOptions InOptions = EFindFirstObjectOptions::None)
	{
		return (T*)TryFindTypeSlow(T::StaticClass(), InPathNameOrShortName, InOptions);
	}
	static UObject* TryFindTypeSlow(UClass* TypeClass, const FString& InPathNameOrShortName, EFindFirstObjectOptions InOptions = EFindFirstObjectOptions::None);

	void StandInLink() override;

	/** Stand-in: the C++ constructor used for instances (the nearest native class's). */
	FStandInClassConstructor StandInGetConstructor() const;
	/** Stand-in: size of the property block held beside each instance. */
	int32 StandInGetBagSize() const { return BagSize; }
	/** Stand-in: default sub-objects the catalogue declares for this class (not the inherited ones). */
	struct FStandInSubobjectDecl { FName Name; UClass* Class = nullptr; FName PropertyName; };
	TArray<FStandInSubobjectDecl> StandInDefaultSubobjects;
	/** Stand-in: forgets the default object so the next GetDefaultObject makes a new one (tests). */
	void StandInResetDefaultObject() { ClassDefaultObject = nullptr; }
	/** Empties a generated class before it is compiled again: fields, functions, interfaces, declared
	 *  sub-objects and defaults go; the old default object is renamed away and marked as garbage. Properties are
	 *  freed (only the class holds them); function objects are not (pins and tools may still hold them). */
	void PurgeClass(bool bRecompilingOnLoad);
	void Bind() {}

	mutable UObject* ClassDefaultObject = nullptr;
	UE::CoreUObject::Private::FClassNativeInfo* StandInNative = nullptr;

private:
	TMap<FName, UFunction*> FuncMap;
	int32 BagSize = 0;
	friend class UE::CoreUObject::Private::FObjectRegistry;
};

/** The stand-in's native function body: Context is the object, Stack.Locals the parameter block. */
typedef void (*FNativeFuncPtr)(UObject* Context, FFrame& TheStack, void* Result);

struct FFrame
{
	UFunction* Node = nullptr;
	UObject* Object = nullptr;
	uint8* Locals = nullptr;
	FFrame(UObject* InObject, UFunction* InNode, void* InLocals) : Node(InNode), Object(InObject), Locals((uint8*)InLocals) {}
};
#define RESULT_DECL void* const RESULT_PARAM
#define DECLARE_FUNCTION(func) static void func(UObject* Context, FFrame& Stack, RESULT_DECL)
#define DEFINE_FUNCTION(func) void func(UObject* Context, FFrame& Stack, RESULT_DECL)

class COREUOBJECT_API UFunction : public UStruct
{
	DECLARE_CLASS(UFunction, UStruct, CLASS_None, CASTCLASS_UFunction, TEXT("/Script/CoreUObject"), COREUOBJECT_API)
public:
	UFunction() = default;

	EFunctionFlags FunctionFlags = FUNC_None;
	uint8 NumParms = 0;
	uint16 ParmsSize = 0;
	uint16 ReturnValueOffset = MAX_uint16;
	uint16 RPCId = 0;
	uint16 RPCResponseId = 0;

	EFunctionFlags GetFunctionFlags() const { return FunctionFlags; }
	bool HasAnyFunctionFlags(EFunctionFlags FlagsToCheck) const { return (FunctionFlags & FlagsToCheck) != 0; }
	bool HasAllFunctionFlags(EFunctionFlags FlagsToCheck) const { return (FunctionFlags & FlagsToCheck) == FlagsToCheck; }
	UClass* GetOwnerClass() const;
	UFunction* GetSuperFunction() const { return (UFunction*)GetSuperStruct(); }
	FProperty* GetReturnProperty() const;
	bool IsSignatureCompatibleWith(const UFunction* OtherFunction) const;

	FNativeFuncPtr GetNativeFunc() const { return Func; }
	void SetNativeFunc(FNativeFuncPtr InFunc) { Func = InFunc; }
	void Invoke(UObject* Obj, FFrame& Stack, RESULT_DECL);

	void StandInLink() override;

private:
	FNativeFuncPtr Func = nullptr;
};

class COREUOBJECT_API UDelegateFunction : public UFunction
{
	DECLARE_CLASS(UDelegateFunction, UFunction, CLASS_None, CASTCLASS_UDelegateFunction, TEXT("/Script/CoreUObject"), COREUOBJECT_API)
public:
	UDelegateFunction() = default;
};

class COREUOBJECT_API USparseDelegateFunction : public UDelegateFunction
{
	DECLARE_CLASS(USparseDelegateFunction, UDelegateFunction, CLASS_None, CASTCLASS_USparseDelegateFunction, TEXT("/Script/CoreUObject"), COREUOBJECT_API)
public:
	USparseDelegateFunction() = default;
	FName OwningClassName;
	FName DelegateName;
};

enum class EEnumFlags : uint8 { None = 0, Flags = 1 << 0, NewerVersionExists = 1 << 1 };
ENUM_CLASS_FLAGS(EEnumFlags)
enum class EGetByNameFlags : uint8 { None = 0, ErrorIfNotFound = 1 << 0, CaseSensitive = 1 << 1, CheckAuthoredName = 1 << 2 };
ENUM_CLASS_FLAGS(EGetByNameFlags)

class COREUOBJECT_API UEnum : public UField
{
	DECLARE_CLASS(UEnum, UField, CLASS_None, CASTCLASS_UEnum, TEXT("/Script/CoreUObject"), COREUOBJECT_API)
public:
	enum class ECppForm : uint8 { Regular, Namespaced, EnumClass };

	UEnum() = default;

	/** Replaces the entries; with bAddMaxKeyIfMissing the "<Prefix>_MAX" entry (max value + 1) is appended. */
	bool SetEnums(TArray<TPair<FName, int64>>& InNames, ECppForm InCppForm, EEnumFlags InFlags = EEnumFlags::None, bool bAddMaxKeyIfMissing = true);
	ECppForm GetCppForm() const { return CppForm; }
	bool HasAnyEnumFlags(EEnumFlags InFlags) const { return (EnumFlags & InFlags) != EEnumFlags::None; }
	FString CppType;

	int32 NumEnums() const { return Names.Num(); }
	FName GetNameByIndex(int32 Index) const;
	FName GetNameByValue(int64 InValue) const;
	int64 GetValueByIndex(int32 Index) const;
	int32 GetIndexByValue(int64 InValue) const;
	int32 GetIndexByName(const FName InName, EGetByNameFlags Flags = EGetByNameFlags::None) const;
	int32 GetIndexByNameString(const FString& SearchString, EGetByNameFlags Flags = EGetByNameFlags::None) const;
	int64 GetValueByName(const FName InName, EGetByNameFlags Flags = EGetByNameFlags::None) const;
	int64 GetValueByNameString(const FString& SearchString, EGetByNameFlags Flags = EGetByNameFlags::None) const;
	/** Short name ("Pawn" for "ECollisionChannel::Pawn"; "ECC_Pawn" for a regular enum). */
	FString GetNameStringByIndex(int32 InIndex) const;
	FString GetNameStringByValue(int64 InValue) const;
	FString GetAuthoredNameStringByIndex(int32 InIndex) const { return GetNameStringByIndex(InIndex); }
	FString GetAuthoredNameStringByValue(int64 InValue) const { return GetNameStringByValue(InValue); }
	bool FindNameStringByValue(FString& Out, int64 InValue) const;
	FText GetDisplayNameTextByIndex(int32 InIndex) const;
	FText GetDisplayNameTextByValue(int64 InValue) const;
	FText GetToolTipTextByIndex(int32 NameIndex) const;
	int64 GetMaxEnumValue() const;
	bool IsValidEnumValue(int64 InValue) const { return GetIndexByValue(InValue) != INDEX_NONE; }
	bool IsValidEnumName(FName InName) const { return GetIndexByName(InName) != INDEX_NONE; }
	bool ContainsExistingMax() const;
	FString GenerateEnumPrefix() const;

	/** Entry metadata (NameIndex >= 0) or the enum's own (INDEX_NONE). */
	FString GetMetaData(const TCHAR* Key, int32 NameIndex = INDEX_NONE, bool bAllowRemap = true) const;
	bool HasMetaData(const TCHAR* Key, int32 NameIndex = INDEX_NONE) const;
	void SetMetaData(const TCHAR* Key, const TCHAR* InValue, int32 NameIndex = INDEX_NONE);
	void RemoveMetaData(const TCHAR* Key, int32 NameIndex = INDEX_NONE);

	template <typename EnumType>
	static FString GetValueAsString(const EnumType EnumValue);
	template <typename EnumType>
	static FText GetDisplayValueAsText(const EnumType EnumValue);
	template <typename EnumType>
	static FName GetValueAsName(const EnumType EnumValue);

protected:
	TArray<TPair<FName, int64>> Names;
	TMap<int32, TMap<FName, FString>> EntryMetaData;
	ECppForm CppForm = ECppForm::Regular;
	EEnumFlags EnumFlags = EEnumFlags::None;
};

// ---------------------------------------------------------------------------------------------
// C++ type to reflected type

/** The UEnum of a C++ enum; modules that own the enum specialise it (see DEFINE_STANDIN_STATIC_ENUM). */
template <typename T> UEnum* StaticEnum();
/** The UScriptStruct of a C++ struct: its own StaticStruct(), or the native description of an engine struct. */
template <typename T> UScriptStruct* StaticStruct() { return T::StaticStruct(); }
template <> COREUOBJECT_API UScriptStruct* StaticStruct<FVector>();
template <> COREUOBJECT_API UScriptStruct* StaticStruct<FVector2D>();
template <> COREUOBJECT_API UScriptStruct* StaticStruct<FVector4>();
template <> COREUOBJECT_API UScriptStruct* StaticStruct<FRotator>();
template <> COREUOBJECT_API UScriptStruct* StaticStruct<FLinearColor>();
template <> COREUOBJECT_API UScriptStruct* StaticStruct<FColor>();
template <> COREUOBJECT_API UScriptStruct* StaticStruct<FGuid>();
template <> COREUOBJECT_API UScriptStruct* StaticStruct<FIntPoint>();
template <typename T> struct TBaseStructure { static UScriptStruct* Get() { return StaticStruct<T>(); } };

namespace UE::CoreUObject
{
	/** The type registered under a full path ("/Script/Engine.ECollisionChannel"), or null. */
	COREUOBJECT_API UEnum* FindEnumByPath(const TCHAR* Path);
	COREUOBJECT_API UScriptStruct* FindStructByPath(const TCHAR* Path);
}

/** Binds a C++ enum to the catalogue's UEnum of that path. */
#define DEFINE_STANDIN_STATIC_ENUM(TEnum, PathText) \
	template <> UEnum* StaticEnum<TEnum>() { return ::UE::CoreUObject::FindEnumByPath(TEXT(PathText)); }

template <typename EnumType>
FString UEnum::GetValueAsString(const EnumType EnumValue)
{
	UEnum* Enum = StaticEnum<EnumType>();
	return Enum ? Enum->GetNameByValue((int64)EnumValue).ToString() : FString();
}
template <typename EnumType>
FText UEnum::GetDisplayValueAsText(const EnumType EnumValue)
{
	UEnum* Enum = StaticEnum<EnumType>();
	return Enum ? Enum->GetDisplayNameTextByValue((int64)EnumValue) : FText();
}
template <typename EnumType>
FName UEnum::GetValueAsName(const EnumType EnumValue)
{
	UEnum* Enum = StaticEnum<EnumType>();
	return Enum ? Enum->GetNameByValue((int64)EnumValue) : FName();
}

template <class T> const T* GetDefault() { return (const T*)T::StaticClass()->GetDefaultObject(); }
template <class T> T* GetMutableDefault() { return (T*)T::StaticClass()->GetDefaultObject(); }
template <class T> const T* GetDefault(UClass* Class) { check(Class->IsChildOf(T::StaticClass())); return (const T*)Class->GetDefaultObject(); }

