// Native reflection without a header tool: the registration that the engine's generated code would hold.
//
// A native class declares itself with DECLARE_CLASS in its body (ObjectMacros.h) and registers in one .cpp:
//
//     IMPLEMENT_CLASS(UMyThing)                      // no reflected members of its own in C++
//
//     IMPLEMENT_CLASS_DESCRIBED(UMyThing)            // members described below
//     void UMyThing::StandInDescribeNative(UE::CoreUObject::Private::FNativeClassDescription& D)
//     {
//         D.Member(TEXT("Speed"), &UMyThing::Speed);                  // binds the catalogue property "Speed"
//         D.Property(TEXT("ApiKey"), &UMyThing::ApiKey, TEXT("FString"), CPF_Edit | CPF_Config,
//             { { TEXT("Category"), TEXT("General") } });             // declares a property in C++
//         UE_NATIVE_BITFIELD(D, bEnabled);                            // binds a bit-field
//         D.Function(TEXT("DoIt"), &UMyThing::execDoIt);              // body of a catalogue function
//         D.DeclareFunction(TEXT("Ping"), &UMyThing::execPing, FUNC_Public | FUNC_BlueprintCallable,
//             { { TEXT("Text"), TEXT("FString") } }, TEXT("bool"));    // declares a function in C++
//     }
//
// Properties the catalogue lists for the class and the description does not bind are kept in the object's
// property block. Member sizes must match the catalogue type (checked at link time, with the names).
// Native structs: IMPLEMENT_NATIVE_STRUCT(FMyStruct, "/Script/Engine.MyStruct", [](FNativeClassDescription& D) {...}).
#pragma once

#include <initializer_list>
#include "UObject/UnrealType.h"

namespace UE::CoreUObject::Private
{
	struct FNativeMetaPair { const TCHAR* Key; const TCHAR* Value; };
	struct FNativeParamDesc
	{
		const TCHAR* Name;
		const TCHAR* Type;
		uint64 Flags = 0;
		const TCHAR* DefaultText = nullptr;
	};

	struct FNativeMemberDesc
	{
		FName Name;
		int32 Offset = 0;
		int32 Size = 0;
		bool bBitfield = false;
		uint8 BitMask = 0;
		FString DeclaredType;
		EPropertyFlags Flags = CPF_None;
		TArray<TPair<FName, FString>> MetaData;
	};

	struct FNativeFunctionDesc
	{
		FName Name;
		FNativeFuncPtr Func = nullptr;
		bool bDeclared = false;
		EFunctionFlags Flags = FUNC_None;
		TArray<FNativeParamDesc> Params;
		FString ReturnType;
		TArray<TPair<FName, FString>> MetaData;
	};

	struct FNativeInterfaceDesc
	{
		UClass* (*StaticClassFn)() = nullptr;
		int32 PointerOffset = 0;
	};

	class COREUOBJECT_API FNativeClassDescription
	{
	public:
		template <typename C, typename M>
		FNativeClassDescription& Member(const TCHAR* Name, M C::*Ptr)
		{
			FNativeMemberDesc& D = Members.AddDefaulted_GetRef();
			D.Name = FName(Name);
			D.Offset = MemberOffset(Ptr);
			D.Size = (int32)sizeof(M);
			return *this;
		}
		template <typename C, typename M>
		FNativeClassDescription& Property(const TCHAR* Name, M C::*Ptr, const TCHAR* TypeText, uint64 Flags = 0, std::initializer_list<FNativeMetaPair> Meta = {})
		{
			Member(Name, Ptr);
			FNativeMemberDesc& D = Members.Last();
			D.DeclaredType = TypeText;
			D.Flags = (EPropertyFlags)Flags;
			for (const FNativeMetaPair& Pair : Meta) { D.MetaData.Add(TPair<FName, FString>(FName(Pair.Key), FString(Pair.Value))); }
			return *this;
		}
		/** A bit-field: SetBit sets only that bit in a zeroed object of ContainerSize bytes. */
		FNativeClassDescription& Bitfield(const TCHAR* Name, int32 ContainerSize, void (*SetBit)(void*));
		FNativeClassDescription& Function(const TCHAR* Name, FNativeFuncPtr Func);
		FNativeClassDescription& DeclareFunction(const TCHAR* Name, FNativeFuncPtr Func, uint32 Flags, std::initializer_list<FNativeParamDesc> Params, const TCHAR* ReturnType = nullptr, std::initializer_list<FNativeMetaPair> Meta = {});
		FNativeClassDescription& Interface(UClass* (*StaticClassFn)(), int32 PointerOffset);
		FNativeClassDescription& ClassMeta(const TCHAR* Key, const TCHAR* Value);

		TArray<FNativeMemberDesc> Members;
		TArray<FNativeFunctionDesc> Functions;
		TArray<FNativeInterfaceDesc> Interfaces;
		TArray<TPair<FName, FString>> ClassMetaData;
	};

	/** Static record of a native class, made when its library loads; the UClass is made on first use. */
	struct COREUOBJECT_API FNativeClassRegistration
	{
		FNativeClassRegistration(const TCHAR* InCppName, const TCHAR* InPackage, UClass* (*InSuperStaticClass)(), EClassFlags InFlags, EClassCastFlags InCastFlags,
			int32 InSize, int32 InAlignment, FStandInClassConstructor InConstruct, void (*InDescribe)(FNativeClassDescription&));
		UClass* GetClass();
		/** The description, built once. */
		const FNativeClassDescription& GetDescription();

		const TCHAR* CppName;
		const TCHAR* Package;
		FString ShortName;
		FString PathName;
		UClass* (*SuperStaticClass)();
		EClassFlags Flags;
		EClassCastFlags CastFlags;
		int32 Size;
		int32 Alignment;
		FStandInClassConstructor Construct;
		void (*Describe)(FNativeClassDescription&);
		UClass* Class = nullptr;
		FNativeClassDescription* Description = nullptr;
	};

	struct COREUOBJECT_API FNativeStructRegistration
	{
		FNativeStructRegistration(const TCHAR* InPathName, ICppStructOps* (*InMakeOps)(), void (*InDescribe)(FNativeClassDescription&));
		UScriptStruct* GetStruct();
		const FNativeClassDescription& GetDescription();

		FString PathName;
		ICppStructOps* (*MakeOps)();
		void (*Describe)(FNativeClassDescription&);
		ICppStructOps* Ops = nullptr;
		UScriptStruct* Struct = nullptr;
		FNativeClassDescription* Description = nullptr;
	};

	template <typename T>
	UClass* (*SuperStaticClassOf())()
	{
		if constexpr (std::is_same_v<T, typename T::Super>) { return nullptr; }
		else { return &T::Super::StaticClass; }
	}
}

namespace UE::CoreUObject
{
	/** A property from C++ type text ("int32", "TArray<FName>", "TSubclassOf<AActor>", "FVector", "ECollisionChannel",
	 *  "TMap<FString, int32>", ...), owned by Owner; null with the reason when a type is unknown. Types are named as
	 *  in the catalogue (see CoreUObject/Private/TypeText.cpp for the grammar). */
	COREUOBJECT_API FProperty* CreatePropertyFromTypeText(FFieldVariant Owner, FName Name, const FString& TypeText, EPropertyFlags Flags, FString& OutError);
}

#define IMPLEMENT_CLASS_DESCRIBED(TClass) \
	static ::UE::CoreUObject::Private::FNativeClassRegistration GStandInClassRegistration_##TClass( \
		TEXT(#TClass), TClass::StaticPackage(), ::UE::CoreUObject::Private::SuperStaticClassOf<TClass>(), TClass::StaticClassFlags, TClass::StaticClassCastFlags, \
		(int32)sizeof(TClass), (int32)alignof(TClass), &TClass::StandInConstruct, &TClass::StandInDescribeNative); \
	UClass* TClass::GetPrivateStaticClass() { return GStandInClassRegistration_##TClass.GetClass(); }

#define IMPLEMENT_CLASS(TClass) \
	IMPLEMENT_CLASS_DESCRIBED(TClass) \
	void TClass::StandInDescribeNative(::UE::CoreUObject::Private::FNativeClassDescription&) {}

#define IMPLEMENT_INTRINSIC_CLASS(TClass, TRequiredAPI, TSuperClass, TSuperRequiredAPI, TPackage, InitCode) IMPLEMENT_CLASS(TClass)

#define UE_NATIVE_BITFIELD(Description, Member) \
	(Description).Bitfield(TEXT(#Member), (int32)sizeof(ThisClass), [](void* Object) __attribute__((no_sanitize("vptr"))) { ((ThisClass*)Object)->Member = 1; })

/** Offset of the interface part of a native class (for FNativeClassDescription::Interface). */
#define UE_NATIVE_INTERFACE_OFFSET(TClass, TInterface) \
	((int32)((const uint8*)static_cast<const TInterface*>((const TClass*)(UPTRINT)0x10000) - (const uint8*)(UPTRINT)0x10000))

#define IMPLEMENT_NATIVE_STRUCT(TStruct, PathText, DescribeLambda) \
	static ::UE::CoreUObject::Private::FNativeStructRegistration GStandInStructRegistration_##TStruct( \
		TEXT(PathText), []() -> ::ICppStructOps* { return new ::TCppStructOps<TStruct>(); }, DescribeLambda); \
	template <> UScriptStruct* StaticStruct<TStruct>() { return GStandInStructRegistration_##TStruct.GetStruct(); }
