// UObjectRedirector and the rules that follow one (ObjectRedirector.h).
#include "ObjectRegistry.h"
#include "UObject/ObjectRedirector.h"
#include "StandIn/Redirectors.h"

IMPLEMENT_CLASS_DESCRIBED(UObjectRedirector)
void UObjectRedirector::StandInDescribeNative(UE::CoreUObject::Private::FNativeClassDescription& D)
{
	D.Property(TEXT("DestinationObject"), &UObjectRedirector::DestinationObject, TEXT("TObjectPtr<UObject>"));
}

namespace UE::StandIn
{
	UObject* FollowRedirectors(UObject* Object)
	{
		// Far longer than any chain of renames; a longer one has looped.
		constexpr int32 MaxChain = 64;
		for (int32 Step = 0; Step < MaxChain && Object; ++Step)
		{
			const UObjectRedirector* Redirector = Cast<UObjectRedirector>(Object);
			if (!Redirector) { return Object; }
			Object = Redirector->DestinationObject;
		}
		return nullptr;
	}
}

namespace UE::CoreUObject::Private
{
	bool AdmitsRedirector(const UClass* WantedClass)
	{
		return !WantedClass || UObjectRedirector::StaticClass()->IsChildOf(WantedClass);
	}

	UObject* FindThroughRedirector(const FString& Path)
	{
		// "/Game/Old.Asset:Sub.Deeper": the asset is the first name after the package; what follows is looked up
		// below the asset the redirector leads to.
		int32 Dot = INDEX_NONE;
		if (!Path.StartsWith(TEXT("/")) || !Path.FindChar(TEXT('.'), Dot)) { return nullptr; }
		int32 SubStart = INDEX_NONE;
		for (int32 Index = Dot + 1; Index < Path.Len(); ++Index)
		{
			if (Path[Index] == TEXT('.') || Path[Index] == TEXT(':')) { SubStart = Index; break; }
		}
		const FString TopLevel = SubStart == INDEX_NONE ? Path : Path.Left(SubStart);
		UObject* Top = FindObjectByPath(nullptr, TopLevel, false);
		if (!Cast<UObjectRedirector>(Top)) { return nullptr; }
		UObject* Destination = UE::StandIn::FollowRedirectors(Top);
		if (!Destination) { return nullptr; }
		if (SubStart == INDEX_NONE) { return Destination; }
		return FindObjectBelow(nullptr, Destination, Path.Mid(SubStart + 1), false);
	}
}
