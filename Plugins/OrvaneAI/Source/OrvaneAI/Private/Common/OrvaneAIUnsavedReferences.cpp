#include "Common/OrvaneAIUnsavedReferences.h"

#include "Misc/PackageName.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

namespace
{
	/** A package of the project's content in memory only: changed, and without a file. */
	bool IsNeverSaved(const UPackage* Package)
	{
		if (!Package->IsDirty()) { return false; }
		const FString Name = Package->GetName();
		return Name.StartsWith(TEXT("/Game/"), ESearchCase::IgnoreCase) && FPackageName::IsValidLongPackageName(Name, /*bIncludeReadOnlyRoots=*/false)
			&& !FPackageName::DoesPackageExist(Name);
	}

	TSet<UPackage*> NeverSavedPackages()
	{
		TArray<UObject*> Packages;
		GetObjectsOfClass(UPackage::StaticClass(), Packages, /*bIncludeDerivedClasses=*/false);
		TSet<UPackage*> Found;
		for (UObject* Object : Packages)
		{
			UPackage* Package = static_cast<UPackage*>(Object);
			if (IsNeverSaved(Package)) { Found.Add(Package); }
		}
		return Found;
	}

	/** The packages among Candidates that Package's objects refer to. */
	TArray<UPackage*> ReferencedAmong(UPackage* Package, const TSet<UPackage*>& Candidates)
	{
		TArray<UObject*> Objects;
		GetObjectsWithOuter(Package, Objects, /*bIncludeNestedObjects=*/true, RF_Transient);
		TArray<UObject*> Referenced;
		// Transient objects count: a Blueprint's generated class is remade by each load, and its package is what matters.
		FReferenceFinder Finder(Referenced, /*InOuter=*/nullptr, /*bInRequireDirectOuter=*/false, /*bInShouldIgnoreArchetype=*/false,
			/*bInSerializeRecursively=*/false, /*bInShouldIgnoreTransient=*/false);
		for (UObject* Object : Objects) { Finder.FindReferences(Object); }
		TArray<UPackage*> Found;
		for (UObject* Object : Referenced)
		{
			UPackage* Other = Object->GetOutermost();
			if (Other != Package && Candidates.Contains(Other)) { Found.AddUnique(Other); }
		}
		return Found;
	}

	void AddInSaveOrder(UPackage* Package, const TSet<UPackage*>& Candidates, TSet<UPackage*>& Visited, TArray<UPackage*>& OutOrder)
	{
		if (Visited.Contains(Package)) { return; }
		Visited.Add(Package);
		for (UPackage* Referenced : ReferencedAmong(Package, Candidates)) { AddInSaveOrder(Referenced, Candidates, Visited, OutOrder); }
		OutOrder.Add(Package);
	}
}

TArray<UPackage*> OrvaneAIUnsavedReferences::InSaveOrder(UPackage* Package)
{
	TArray<UPackage*> Order;
	if (!Package) { return Order; }
	TSet<UPackage*> Candidates = NeverSavedPackages();
	Candidates.Remove(Package);
	if (Candidates.Num() == 0) { return Order; }
	TSet<UPackage*> Visited = { Package };
	for (UPackage* Referenced : ReferencedAmong(Package, Candidates)) { AddInSaveOrder(Referenced, Candidates, Visited, Order); }
	return Order;
}
