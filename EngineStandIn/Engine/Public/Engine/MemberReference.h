// FMemberReference: a function, variable, event or delegate named by its owner and name, as nodes keep it.
//
// A self reference (bSelfContext) has no parent: it resolves in the class it is asked from (the Blueprint's
// generated or skeleton class). An external reference names its owner class (or package, for delegate
// signatures). Text form, as the editor writes it, lists only members that differ from a fresh reference:
//   (MemberParent="/Script/CoreUObject.Class'/Script/Engine.KismetSystemLibrary'",MemberName="PrintString")
//   (MemberName="Color",MemberGuid=AAEC3E9C476A2187972DDE8D142A814B,bSelfContext=True)
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/Class.h"
#include "UObject/UnrealType.h"
#include "Templates/SubclassOf.h"

struct ENGINE_API FMemberReference
{
	TObjectPtr<UObject> MemberParent;
	FString MemberScope;
	FName MemberName;
	FGuid MemberGuid;
	bool bSelfContext = false;
	bool bWasDeprecated = false;

	static UScriptStruct* StaticStruct();

	void SetExternalMember(FName InMemberName, TSubclassOf<UObject> InMemberParentClass);
	void SetExternalMember(FName InMemberName, TSubclassOf<UObject> InMemberParentClass, const FGuid& InMemberGuid);
	void SetSelfMember(FName InMemberName);
	void SetSelfMember(FName InMemberName, const FGuid& InMemberGuid);
	/** A member of the class when it is not the self scope, else a self member. */
	void SetFromField(const UFunction* Function, bool bIsConsideredSelfContext);
	void SetFromField(const FProperty* Property, bool bIsConsideredSelfContext);

	FName GetMemberName() const { return MemberName; }
	FGuid GetMemberGuid() const { return MemberGuid; }
	bool IsSelfContext() const { return bSelfContext; }
	bool IsLocalScope() const { return !MemberScope.IsEmpty(); }
	/** The owner class: the parent for external members, SelfScope for self members. */
	UClass* GetMemberParentClass(UClass* SelfScope = nullptr) const;
	UPackage* GetMemberParentPackage() const;

	UFunction* ResolveFunction(UClass* SelfScope) const;
	FProperty* ResolveProperty(UClass* SelfScope) const;
	template <class TFieldType>
	TFieldType* ResolveMember(UClass* SelfScope = nullptr) const
	{
		if constexpr (std::is_base_of_v<FField, TFieldType>) { return CastField<TFieldType>(ResolveProperty(SelfScope)); }
		else { return Cast<TFieldType>(ResolveFunction(SelfScope)); }
	}

	friend bool operator==(const FMemberReference& A, const FMemberReference& B)
	{
		return A.MemberParent == B.MemberParent && A.MemberScope == B.MemberScope && A.MemberName == B.MemberName
			&& A.MemberGuid == B.MemberGuid && A.bSelfContext == B.bSelfContext && A.bWasDeprecated == B.bWasDeprecated;
	}
};
