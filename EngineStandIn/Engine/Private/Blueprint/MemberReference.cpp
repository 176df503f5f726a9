#include "Engine/MemberReference.h"

#include "UObject/Package.h"

void FMemberReference::SetExternalMember(FName InMemberName, TSubclassOf<UObject> InMemberParentClass)
{
	SetExternalMember(InMemberName, InMemberParentClass, FGuid());
}

void FMemberReference::SetExternalMember(FName InMemberName, TSubclassOf<UObject> InMemberParentClass, const FGuid& InMemberGuid)
{
	MemberName = InMemberName;
	MemberGuid = InMemberGuid;
	MemberParent = InMemberParentClass.Get();
	MemberScope.Reset();
	bSelfContext = false;
}

void FMemberReference::SetSelfMember(FName InMemberName)
{
	SetSelfMember(InMemberName, FGuid());
}

void FMemberReference::SetSelfMember(FName InMemberName, const FGuid& InMemberGuid)
{
	MemberName = InMemberName;
	MemberGuid = InMemberGuid;
	MemberParent = nullptr;
	MemberScope.Reset();
	bSelfContext = true;
}

void FMemberReference::SetFromField(const UFunction* Function, bool bIsConsideredSelfContext)
{
	if (bIsConsideredSelfContext)
	{
		SetSelfMember(Function->GetFName());
	}
	else
	{
		SetExternalMember(Function->GetFName(), Function->GetOwnerClass());
	}
}

void FMemberReference::SetFromField(const FProperty* Property, bool bIsConsideredSelfContext)
{
	if (bIsConsideredSelfContext)
	{
		SetSelfMember(Property->GetFName());
	}
	else
	{
		SetExternalMember(Property->GetFName(), Property->GetOwnerClass());
	}
}

UClass* FMemberReference::GetMemberParentClass(UClass* SelfScope) const
{
	if (bSelfContext || !MemberParent)
	{
		return bSelfContext ? SelfScope : nullptr;
	}
	return Cast<UClass>(MemberParent.Get());
}

UPackage* FMemberReference::GetMemberParentPackage() const
{
	if (UPackage* Package = Cast<UPackage>(MemberParent.Get()))
	{
		return Package;
	}
	return MemberParent ? MemberParent->GetOutermost() : nullptr;
}

UFunction* FMemberReference::ResolveFunction(UClass* SelfScope) const
{
	if (MemberName.IsNone())
	{
		return nullptr;
	}
	if (UClass* Owner = GetMemberParentClass(SelfScope))
	{
		return Owner->FindFunctionByName(MemberName);
	}
	// A delegate signature named by its package: "<Name>__DelegateSignature" inside that package.
	if (UPackage* Package = Cast<UPackage>(MemberParent.Get()))
	{
		return Cast<UFunction>(StaticFindObjectFast(UFunction::StaticClass(), Package, MemberName));
	}
	return nullptr;
}

FProperty* FMemberReference::ResolveProperty(UClass* SelfScope) const
{
	UClass* Owner = GetMemberParentClass(SelfScope);
	return (Owner && !MemberName.IsNone()) ? Owner->FindPropertyByName(MemberName) : nullptr;
}
