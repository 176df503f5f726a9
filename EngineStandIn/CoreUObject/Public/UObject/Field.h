// FField: the reflected members that are not objects (properties). FFieldClass describes a field kind and its
// place in the kind hierarchy; CastField follows it (class -> object, soft class -> soft object, inline and
// sparse multicast -> multicast, numeric kinds -> FNumericProperty).
//
// Metadata keys compare without case (they are names). GetMetaData returns "" when the key is absent,
// FindMetaData null.
#pragma once

#include "UObject/Object.h"

class FField;
class UField;
class UStruct;
class UClass;
class UPackage;

class COREUOBJECT_API FFieldClass
{
public:
	typedef FField* (*FConstructFn)(const class FFieldVariant& Owner, const FName& Name, EObjectFlags Flags);

	FFieldClass(const TCHAR* InCPPName, uint64 InId, uint64 InCastFlags, FFieldClass* InSuperClass, FConstructFn InConstructFn);
	FFieldClass(const FFieldClass&) = delete;
	FFieldClass& operator=(const FFieldClass&) = delete;

	FString GetName() const { return Name.ToString(); }
	FName GetFName() const { return Name; }
	uint64 GetId() const { return Id; }
	uint64 GetCastFlags() const { return CastFlags; }
	bool HasAnyCastFlags(uint64 InCastFlags) const { return (CastFlags & InCastFlags) != 0; }
	bool HasAllCastFlags(uint64 InCastFlags) const { return (CastFlags & InCastFlags) == InCastFlags; }
	bool IsChildOf(const FFieldClass* InClass) const;
	FFieldClass* GetSuperClass() const { return SuperClass; }
	FString GetDescription() const { return GetName(); }
	FField* Construct(const FFieldVariant& InOwner, const FName& InName, EObjectFlags InFlags = RF_NoFlags) const;

	/** Every field kind, in registration order. */
	static TArray<FFieldClass*>& GetAllFieldClasses();
	static FFieldClass* FindByName(FName Name);

private:
	FName Name;
	uint64 Id;
	uint64 CastFlags;
	FFieldClass* SuperClass;
	FConstructFn ConstructFn;
};

/** Declares a field kind inside its class body. */
#define DECLARE_FIELD(TClass, TSuperClass, TStaticFlags) \
public: \
	typedef TSuperClass Super; \
	typedef TClass ThisClass; \
	static FFieldClass* StaticClass(); \
	static uint64 StaticClassCastFlagsPrivate() { return (uint64)(TStaticFlags); } \
	static uint64 StaticClassCastFlags() { return StaticClass()->GetCastFlags(); } \
	static FField* Construct(const FFieldVariant& InOwner, const FName& InName, EObjectFlags InFlags); \
	virtual FFieldClass* StandInFieldClass() const { return StaticClass(); }

#define IMPLEMENT_FIELD(TClass) \
	FFieldClass* TClass::StaticClass() \
	{ \
		static FFieldClass* Class = new FFieldClass(TEXT(#TClass), TClass::StaticClassCastFlagsPrivate(), TClass::StaticClassCastFlagsPrivate(), \
			std::is_same_v<TClass, TClass::Super> ? nullptr : TClass::Super::StaticClass(), &TClass::Construct); \
		return Class; \
	} \
	FField* TClass::Construct(const FFieldVariant& InOwner, const FName& InName, EObjectFlags InFlags) \
	{ \
		return ::UE::CoreUObject::Private::ConstructField<TClass>(InOwner, InName, InFlags); \
	}

namespace UE::CoreUObject::Private
{
	template <typename T, typename OwnerType>
	FField* ConstructField(const OwnerType& InOwner, const FName& InName, EObjectFlags InFlags)
	{
		if constexpr (std::is_abstract_v<T>) { return nullptr; }
		else { return new T(InOwner, InName, InFlags); }
	}
}

/** Owner of a field: an object (a struct, class or function) or another field (a container's inner). */
class COREUOBJECT_API FFieldVariant
{
public:
	FFieldVariant() = default;
	FFieldVariant(const FField* InField) : Field(const_cast<FField*>(InField)), bIsUObject(false) {}
	FFieldVariant(const UObject* InObject) : Object(const_cast<UObject*>(InObject)), bIsUObject(true) {}
	FFieldVariant(std::nullptr_t) {}

	bool IsUObject() const { return bIsUObject; }
	bool IsValid() const { return bIsUObject ? Object != nullptr : Field != nullptr; }
	explicit operator bool() const { return IsValid(); }
	FField* ToField() const { return bIsUObject ? nullptr : Field; }
	UObject* ToUObject() const { return bIsUObject ? Object : nullptr; }
	FName GetFName() const;
	FString GetName() const { return GetFName().ToString(); }
	FString GetPathName() const;
	FString GetFullName() const;
	bool IsA(const UClass* InClass) const;
	bool IsA(const FFieldClass* InClass) const;
	FFieldVariant GetOwnerVariant() const;
	UPackage* GetOutermost() const;

	template <typename T>
	T* Get() const
	{
		if constexpr (std::is_base_of_v<UObject, T>) { return bIsUObject && Object && IsA(T::StaticClass()) ? (T*)Object : nullptr; }
		else { return !bIsUObject && Field && IsA(T::StaticClass()) ? (T*)Field : nullptr; }
	}
	bool operator==(const FFieldVariant& Other) const { return bIsUObject == Other.bIsUObject && Field == Other.Field; }
	bool operator!=(const FFieldVariant& Other) const { return !(*this == Other); }

private:
	union
	{
		FField* Field = nullptr;
		UObject* Object;
	};
	bool bIsUObject = false;
};

class COREUOBJECT_API FField
{
	DECLARE_FIELD(FField, FField, CASTCLASS_None)
public:
	FField(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags);
	FField(const FField&) = delete;
	FField& operator=(const FField&) = delete;
	virtual ~FField();

	FFieldClass* GetClass() const { return StandInFieldClass(); }
	FName GetFName() const { return NamePrivate; }
	FString GetName() const { return NamePrivate.ToString(); }
	FString GetAuthoredName() const { return GetName(); }
	/** "<OwnerPath>:<Name>", e.g. "/Script/Engine.Actor:RootComponent"; inner fields add ".<Name>". */
	FString GetPathName(const UObjectBase* StopOuter = nullptr) const;
	FString GetFullName() const;
	void Rename(const FName& NewName) { NamePrivate = NewName; }

	FFieldVariant GetOwnerVariant() const { return Owner; }
	UObject* GetOwnerUObject() const;
	UClass* GetOwnerClass() const;
	UStruct* GetOwnerStruct() const;
	UField* GetOwnerUField() const;
	UPackage* GetOutermost() const;
	template <typename T> T* GetOwner() const { return Owner.Get<T>(); }

	bool IsA(const FFieldClass* FieldType) const { return GetClass()->IsChildOf(FieldType); }
	template <typename T> bool IsA() const { return IsA(T::StaticClass()); }

	EObjectFlags GetFlags() const { return FlagsPrivate; }
	void SetFlags(EObjectFlags NewFlags) { FlagsPrivate |= NewFlags; }
	void ClearFlags(EObjectFlags Flags) { FlagsPrivate &= ~Flags; }
	bool HasAnyFlags(EObjectFlags Flags) const { return (FlagsPrivate & Flags) != 0; }
	bool HasAllFlags(EObjectFlags Flags) const { return (FlagsPrivate & Flags) == Flags; }

	bool HasMetaData(const TCHAR* Key) const { return FindMetaData(Key) != nullptr; }
	bool HasMetaData(const FName& Key) const { return FindMetaData(Key) != nullptr; }
	const FString* FindMetaData(const TCHAR* Key) const { return FindMetaData(FName(Key)); }
	const FString* FindMetaData(const FName& Key) const;
	const FString& GetMetaData(const TCHAR* Key) const { return GetMetaData(FName(Key)); }
	const FString& GetMetaData(const FName& Key) const;
	FText GetMetaDataText(const TCHAR* Key, const FString LocalizationNamespace = FString(), const FString LocalizationKey = FString()) const { return FText::FromString(GetMetaData(Key)); }
	bool GetBoolMetaData(const TCHAR* Key) const { return GetMetaData(Key).Equals(TEXT("true"), ESearchCase::IgnoreCase); }
	bool GetBoolMetaData(const FName& Key) const { return GetMetaData(Key).Equals(TEXT("true"), ESearchCase::IgnoreCase); }
	int32 GetIntMetaData(const TCHAR* Key) const;
	float GetFloatMetaData(const TCHAR* Key) const;
	void SetMetaData(const TCHAR* Key, const TCHAR* InValue) { SetMetaData(FName(Key), FString(InValue)); }
	void SetMetaData(const FName& Key, const FString& InValue);
	void SetMetaData(const FName& Key, FString&& InValue) { SetMetaData(Key, (const FString&)InValue); }
	void RemoveMetaData(const TCHAR* Key) { RemoveMetaData(FName(Key)); }
	void RemoveMetaData(const FName& Key);
	const TMap<FName, FString>* GetMetaDataMap() const { return MetaDataMap.Num() ? &MetaDataMap : nullptr; }
	void CopyMetaData(const FField* Source) { MetaDataMap = Source->MetaDataMap; }
	/** "DisplayName" metadata, else the name. */
	FText GetDisplayNameText() const;
	/** "ToolTip" metadata, else the name. */
	FText GetToolTipText(bool bShortTooltip = false) const;

	FField* Next = nullptr;

protected:
	FFieldVariant Owner;
	FName NamePrivate;
	EObjectFlags FlagsPrivate = RF_NoFlags;
	TMap<FName, FString> MetaDataMap;

	friend class FFieldClass;
};

template <typename FieldType>
FieldType* CastField(FField* Src)
{
	if (!Src) { return nullptr; }
	if constexpr (std::is_same_v<std::remove_cv_t<FieldType>, FField>) { return Src; }
	else { return Src->GetClass()->HasAnyCastFlags(FieldType::StaticClassCastFlagsPrivate()) ? static_cast<FieldType*>(Src) : nullptr; }
}
template <typename FieldType>
const FieldType* CastField(const FField* Src) { return CastField<FieldType>(const_cast<FField*>(Src)); }

template <typename FieldType>
FieldType* ExactCastField(FField* Src) { return Src && Src->GetClass() == FieldType::StaticClass() ? static_cast<FieldType*>(Src) : nullptr; }
template <typename FieldType>
const FieldType* ExactCastField(const FField* Src) { return ExactCastField<FieldType>(const_cast<FField*>(Src)); }

namespace UE::CoreUObject::Private { [[noreturn]] COREUOBJECT_API void CastFieldCheckedFailed(const FField* Src, const FFieldClass* Class); }

template <typename FieldType>
FieldType* CastFieldChecked(FField* Src)
{
	FieldType* Result = CastField<FieldType>(Src);
	if (!Result) { UE::CoreUObject::Private::CastFieldCheckedFailed(Src, FieldType::StaticClass()); }
	return Result;
}
template <typename FieldType>
const FieldType* CastFieldChecked(const FField* Src) { return CastFieldChecked<FieldType>(const_cast<FField*>(Src)); }
template <typename FieldType>
FieldType* CastFieldCheckedNullAllowed(FField* Src) { return Src ? CastFieldChecked<FieldType>(Src) : nullptr; }
