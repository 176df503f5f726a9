// UObject: the base of every reflected object.
//
// - Modify(bAlwaysMarkDirty): when a transaction is open (GUndo) and the object has RF_Transactional, the
//   transaction records the object's whole state the first time; with bAlwaysMarkDirty the package is marked
//   dirty even outside a transaction. Returns whether the object is recorded in the open transaction.
// - Rename(NewName, NewOuter, Flags): false when the name is taken in the target outer (nothing changes);
//   REN_Test only asks. A null name keeps the current one (or makes a unique one when it is taken there).
//   Unless REN_NonTransactional the object is Modify'd first, so undo restores name and outer.
// - ExportCustomProperties / ImportCustomProperties carry state that is not reflected (a node's pins). Package
//   files, duplication and undo snapshots all go through them.
#pragma once

#include "UObject/UObjectBaseUtility.h"
#include "UObject/UObjectGlobals.h"

class FProperty;
class UFunction;
struct FPropertyChangedEvent;
class FFeedbackContext;
class FObjectPreSaveContext;
class FObjectPostSaveContext;

class COREUOBJECT_API UObject : public UObjectBaseUtility
{
	DECLARE_CLASS(UObject, UObject, CLASS_Abstract | CLASS_Intrinsic | CLASS_MatchedSerializers, CASTCLASS_None, TEXT("/Script/CoreUObject"), COREUOBJECT_API)
public:
	UObject();
	explicit UObject(const FObjectInitializer& ObjectInitializer);

	/** Tag of an asset as the asset registry shows it. */
	struct FAssetRegistryTag
	{
		enum ETagType { TT_Hidden, TT_Alphabetical, TT_Numerical, TT_Dimensional, TT_Chronological };
		FName Name;
		FString Value;
		ETagType Type = TT_Alphabetical;
		FAssetRegistryTag() = default;
		FAssetRegistryTag(FName InName, const FString& InValue, ETagType InType) : Name(InName), Value(InValue), Type(InType) {}
	};

	// Life cycle
	virtual void PostInitProperties() {}
	virtual void PostLoad() {}
	virtual void PostDuplicate(bool bDuplicateForPIE) {}
	virtual void PreSave(FObjectPreSaveContext SaveContext);
	virtual void PostSaveRoot(FObjectPostSaveContext SaveContext);

	// Editing and undo
	virtual bool Modify(bool bAlwaysMarkDirty = true);
	virtual void PreEditChange(FProperty* PropertyAboutToChange) {}
	virtual void PostEditChange();
	virtual void PostEditChangeProperty(FPropertyChangedEvent& PropertyChangedEvent);
	virtual bool CanEditChange(const FProperty* InProperty) const { return true; }
	virtual void PreEditUndo() {}
	virtual void PostEditUndo() {}
	virtual bool Rename(const TCHAR* NewName = nullptr, UObject* NewOuter = nullptr, ERenameFlags Flags = REN_None);
	virtual void PostRename(UObject* OldOuter, const FName OldName) {}

	// Text form of non-reflected state
	virtual void ExportCustomProperties(FOutputDevice& Out, uint32 Indent) {}
	virtual void ImportCustomProperties(const TCHAR* SourceText, FFeedbackContext* Warn) {}

	/** Stand-in: the objects this one refers to outside its reflected properties (a node's pins, an undo buffer's
	 *  records), for the garbage collector; the counterpart of the engine's per-class AddReferencedObjects. */
	virtual void StandInAddReferencedObjects(FReferenceCollector& Collector) {}

	// Assets
	virtual bool IsAsset() const;
	virtual void GetAssetRegistryTags(TArray<FAssetRegistryTag>& OutTags) const {}
	virtual bool IsEditorOnly() const { return false; }
	virtual FString GetDesc() { return FString(); }
	virtual FString GetDetailedInfoInternal() const { return TEXT("No_Detailed_Info_Specified"); }
	virtual class UWorld* GetWorld() const { return nullptr; }

	/** The object this one takes its defaults from: the super class's default object for a class default
	 *  object, the matching sub-object of the outer's archetype for a default sub-object, the template it was
	 *  made from, else its class's default object. */
	UObject* GetArchetype() const;
	bool IsBasedOnArchetype(const UObject* const SomeObject) const;

	// Sub-objects
	template <typename TReturnType>
	TReturnType* CreateDefaultSubobject(FName SubobjectName, bool bTransient = false)
	{
		return static_cast<TReturnType*>(CreateDefaultSubobject(SubobjectName, TReturnType::StaticClass(), TReturnType::StaticClass(), true, bTransient));
	}
	UObject* CreateDefaultSubobject(FName SubobjectFName, UClass* ReturnType, UClass* ClassToCreateByDefault, bool bIsRequired, bool bIsTransient);
	UObject* GetDefaultSubobjectByName(FName ToFind) const;
	void GetDefaultSubobjects(TArray<UObject*>& OutDefaultSubobjects) const;

	// Functions
	UFunction* FindFunction(FName InName) const;
	UFunction* FindFunctionChecked(FName InName) const;
	/** Calls the function with the parameter block laid out by its parameters. Functions without a native
	 *  body do nothing (the stand-in has no script VM). */
	virtual void ProcessEvent(UFunction* Function, void* Parms);
};

/** False for null and for objects marked as garbage. */
COREUOBJECT_API bool IsValid(const UObject* Test);

#include "Templates/Casts.h"
