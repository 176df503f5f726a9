// The headless Material Editor: opening a material makes a working copy (a UPreviewMaterial in the transient
// package) with its graph; tools edit the copy, UpdateOriginalMaterial applies it to the asset. Material functions
// open on a working copy of the function; instances open a plain "MaterialInstanceEditor".
#include "IMaterialEditor.h"
#include "MaterialEditor/PreviewMaterial.h"
#include "MaterialGraph/MaterialGraph.h"
#include "Materials/MaterialFunction.h"
#include "Materials/MaterialInstance.h"
#include "Modules/ModuleManager.h"
#include "StandIn/EngineMaterials.h"
#include "UObject/GeneratedCppIncludes.h"

namespace
{
	class FMaterialEditorModule : public IModuleInterface
	{
	public:
		void StartupModule() override
		{
			// Made when the module starts, so that code looking these assets up by path finds them
			// once the module is loaded.
			UE::StandIn::EnsureDefaultMaterial();
			UE::StandIn::EnsurePowerToRoughness();
		}
	};
}

IMPLEMENT_MODULE(FMaterialEditorModule, MaterialEditor)

IMPLEMENT_CLASS(UPreviewMaterial)

namespace
{
	const FName MaterialEditorName(TEXT("MaterialEditor"));
	const FName MaterialInstanceEditorName(TEXT("MaterialInstanceEditor"));
	// For moving replaced expressions out of an asset: no redirector stays behind, no undo entry
	// is made and the package isn't marked dirty.
	constexpr ERenameFlags QuietRename = REN_DontCreateRedirectors | REN_NonTransactional | REN_DoNotDirty;

	// Keeps the original's name when it is free in the transient package and derives a unique one
	// otherwise. Duplicating onto a taken name would hit the object already there, such as the
	// copy of an equally named material from another folder.
	FName FreeTransientName(const UObject* Original, UClass* Class)
	{
		UPackage* Transient = GetTransientPackage();
		return StaticFindObjectFast(nullptr, Transient, Original->GetFName()) ? MakeUniqueObjectName(Transient, Class, Original->GetFName()) : Original->GetFName();
	}

	// Holds one working copy, a material or a function depending on the asset; the getter for the
	// other kind returns null. The asset stays unchanged until UpdateOriginalMaterial runs.
	class FMaterialEditorInstance : public IMaterialEditor
	{
	public:
		FMaterialEditorInstance(UAssetEditorSubsystem& InOwner, UObject* Asset) : Owner(&InOwner), EditedAsset(Asset)
		{
			if (UMaterial* Material = Cast<UMaterial>(Asset))
			{
				UMaterial* Copy = (UMaterial*)StaticDuplicateObject(Material, GetTransientPackage(), FreeTransientName(Material, UPreviewMaterial::StaticClass()), RF_AllFlags, UPreviewMaterial::StaticClass());
				Copy->SetFlags(RF_Transactional);
				// The duplicate takes over the asset's flags. RF_Standalone would keep the copy in
				// memory after its editor has gone, and RF_Public would offer it to other
				// packages.
				Copy->ClearFlags(RF_Public | RF_Standalone);
				WorkingMaterial = Copy;
				// Comes last, because the graph is built for the finished copy.
				UMaterialGraph::StandInCreateGraph(Copy);
			}
			else if (UMaterialFunction* Function = Cast<UMaterialFunction>(Asset))
			{
				UMaterialFunction* Copy = DuplicateObject<UMaterialFunction>(Function, GetTransientPackage(), FreeTransientName(Function, UMaterialFunction::StaticClass()));
				Copy->SetFlags(RF_Transactional);
				Copy->ClearFlags(RF_Public | RF_Standalone);
				WorkingFunction = Copy;
				UMaterialGraph::StandInCreateGraph(Copy);
			}
		}

		// IAssetEditorInstance
		FName GetEditorName() const override { return MaterialEditorName; }
		void FocusWindow(UObject*) override { ++FocusCount; }
		bool CloseWindow() override
		{
			// Edits that weren't applied are dropped, as closing doesn't call
			// UpdateOriginalMaterial. The owner may release this editor during the call, so no
			// member should be used after it.
			Owner->StandInNotifyEditorClosed(this);
			return true;
		}
		bool IsPrimaryEditor() const override { return true; }
		TArray<UObject*> GetEditedAssets() const override
		{
			TArray<UObject*> Assets;
			if (UObject* Asset = EditedAsset.Get()) { Assets.Add(Asset); }
			return Assets;
		}

		// IMaterialEditor
		UMaterialInterface* GetMaterialInterface() const override { return WorkingMaterial.Get(); }
		UMaterialFunction* GetMaterialFunction() const override { return WorkingFunction.Get(); }
		// The refresh requests share one counter, so a test can see that a refresh was asked for
		// but not which kind.
		void NotifyExternalMaterialChange() override { ++RefreshCount; }
		// The graph is not pushed back into the model here: tools change the model and rebuild the graph first.
		void UpdateMaterialAfterGraphChange() override { ++RefreshCount; }
		void ForceRefreshExpressionPreviews() override { ++RefreshCount; }
		void RefreshExpressionPreviews(bool) override { ++RefreshCount; }
		void UpdatePreviewMaterial(bool) override { ++RefreshCount; }
		void MarkMaterialDirty() override { ++RefreshCount; }
		int32 StandInGetRefreshCount() const override { return RefreshCount; }

		// Applies the working material to the asset. For a function both casts give null, so it
		// returns false and changes nothing.
		bool UpdateOriginalMaterial() override
		{
			UMaterial* Original = Cast<UMaterial>(EditedAsset.Get());
			UMaterial* Working = WorkingMaterial.Get();
			if (!Original || !Working) { return false; }
			Original->Modify();
			ReplaceExpressions(Original, Working);
			for (const FName& Name : UMaterial::StandInSettingNames())
			{
				// Settings are plain values and can be copied as they are; expressions need their
				// links remapped, which is why ReplaceExpressions handles them. A name without a
				// property is skipped.
				if (const FProperty* Property = UMaterial::StaticClass()->FindPropertyByName(Name)) { Property->CopyCompleteValue_InContainer(Original, Working); }
			}
			// Runs after expressions and settings are in place, so that whatever reacts to the
			// change sees the finished material.
			Original->PostEditChange();
			Original->MarkPackageDirty();
			return true;
		}

	private:
		/** The asset's expressions become copies of the working copy's, with links and result inputs remapped. */
		static void ReplaceExpressions(UMaterial* Original, UMaterial* Working)
		{
			// A copy of the list, because RemoveExpression changes the original while the loop
			// runs.
			const TArray<TObjectPtr<UMaterialExpression>> Old = Original->GetExpressions();
			for (UMaterialExpression* Expression : Old)
			{
				if (!Expression) { continue; }
				Original->RemoveExpression(Expression);
				// Moving the old expression out frees its name, which a copy made below may need
				// under the same outer.
				Expression->Rename(nullptr, GetTransientPackage(), QuietRename);
				Expression->MarkAsGarbage();
			}
			// Maps working expressions to their copies. It is filled completely before links are
			// remapped, as an expression may link to one that is copied later.
			TMap<UMaterialExpression*, UMaterialExpression*> Copies;
			for (UMaterialExpression* Expression : Working->GetExpressions())
			{
				if (!Expression) { continue; }
				UMaterialExpression* Copy = DuplicateObject<UMaterialExpression>(Expression, Original, Expression->GetFName());
				Copy->SetFlags(RF_Transactional);
				// The duplicated pointer still refers to a node in the working copy's graph.
				Copy->GraphNode = nullptr;
				Original->AddExpression(Copy);
				Copies.Add(Expression, Copy);
			}
			auto Remap = [&Copies](FExpressionInput& Input, const FExpressionInput& Source) {
				// Looked up before Input is written, because both parameters may be the same
				// object. The assignment keeps the output index and other link data; a source that
				// has no copy ends up unlinked.
				UMaterialExpression* const* Copy = Source.Expression ? Copies.Find(Source.Expression.Get()) : nullptr;
				Input = Source;
				Input.Expression = Copy ? *Copy : nullptr;
			};
			for (const TPair<UMaterialExpression*, UMaterialExpression*>& Pair : Copies)
			{
				const int32 Count = Pair.Value->CountInputs();
				for (int32 Index = 0; Index < Count; ++Index)
				{
					FExpressionInput* Input = Pair.Value->GetInput(Index);
					// A fresh copy's input still points into the working material. If Add reads
					// Color there, the copy of Add first reads the working Color and after this
					// the copied one.
					if (Input) { Remap(*Input, *Input); }
				}
			}
			// The result inputs belong to the material and not to an expression, so the loop above
			// doesn't reach them. Properties without an input are skipped.
			for (int32 Property = 0; Property < MP_MAX; ++Property)
			{
				FExpressionInput* Input = Original->GetExpressionInputForProperty((EMaterialProperty)Property);
				const FExpressionInput* Source = Working->GetExpressionInputForProperty((EMaterialProperty)Property);
				if (Input && Source) { Remap(*Input, *Source); }
			}
		}

		UAssetEditorSubsystem* Owner;
		TWeakObjectPtr<UObject> EditedAsset;
		TWeakObjectPtr<UMaterial> WorkingMaterial;
		TWeakObjectPtr<UMaterialFunction> WorkingFunction;
		int32 RefreshCount = 0;
		int32 FocusCount = 0;
	};

	/** Instances have an editor of their own kind (not a Material Editor: it has no working copy). */
	class FMaterialInstanceEditorInstance : public IAssetEditorInstance
	{
	public:
		FMaterialInstanceEditorInstance(UAssetEditorSubsystem& InOwner, UObject* Asset) : Owner(&InOwner), EditedAsset(Asset) {}
		FName GetEditorName() const override { return MaterialInstanceEditorName; }
		void FocusWindow(UObject*) override {}
		bool CloseWindow() override { Owner->StandInNotifyEditorClosed(this); return true; }
		bool IsPrimaryEditor() const override { return true; }
		TArray<UObject*> GetEditedAssets() const override
		{
			TArray<UObject*> Assets;
			if (UObject* Asset = EditedAsset.Get()) { Assets.Add(Asset); }
			return Assets;
		}

	private:
		UAssetEditorSubsystem* Owner;
		TWeakObjectPtr<UObject> EditedAsset;
	};

	// Registers the editor makers from a static object, so they are in place before StartupModule
	// runs. Class paths are used as keys, so the classes needn't be looked up this early.
	struct FMaterialEditorRegistrar
	{
		FMaterialEditorRegistrar()
		{
			// One maker serves materials and functions, as the FMaterialEditorInstance constructor
			// picks the kind of copy from the asset's class.
			auto MakeMaterialEditor = [](UAssetEditorSubsystem& Owner, UObject* Asset) -> TSharedPtr<IAssetEditorInstance> { return MakeShared<FMaterialEditorInstance>(Owner, Asset); };
			UAssetEditorSubsystem::StandInRegisterEditorMaker(TEXT("/Script/Engine.Material"), MakeMaterialEditor);
			UAssetEditorSubsystem::StandInRegisterEditorMaker(TEXT("/Script/Engine.MaterialFunction"), MakeMaterialEditor);
			UAssetEditorSubsystem::StandInRegisterEditorMaker(TEXT("/Script/Engine.MaterialInstance"),
				[](UAssetEditorSubsystem& Owner, UObject* Asset) -> TSharedPtr<IAssetEditorInstance> { return MakeShared<FMaterialInstanceEditorInstance>(Owner, Asset); });
		}
	};
	FMaterialEditorRegistrar GMaterialEditorRegistrar;
}
