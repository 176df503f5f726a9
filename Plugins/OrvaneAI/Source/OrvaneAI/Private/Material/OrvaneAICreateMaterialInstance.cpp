// create_material_instance: a new Material Instance Constant asset with the given parent.
#include "Material/OrvaneAIMaterialTools.h"
#include "Material/OrvaneAIMaterialToolsShared.h"

#include "AssetToolsModule.h"
#include "Dom/JsonObject.h"
#include "Factories/MaterialInstanceConstantFactoryNew.h"
#include "HttpServerRequest.h"
#include "Materials/MaterialInstanceConstant.h"
#include "Materials/MaterialInterface.h"
#include "Common/OrvaneAINames.h"
#include "Module/OrvaneAIModule.h"
#include "ScopedTransaction.h"
#include "UObject/Package.h"

using namespace MaterialToolHelpers;

// ----------------------------------------------------------------------------------------------------------
// create_material_instance

bool FOrvaneAIModule::HandleCreateMaterialInstance(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	const TSharedPtr<FJsonObject> Body = ParseBodyOrAnswer(Request, OnComplete);
	FString Name;
	FString Path;
	FString ParentText;
	// The fields are read in order and the first one missing ends the chain, so a single answer
	// goes out however many are absent.
	if (!Body.IsValid()
		|| !ReadRequiredText(Body, TEXT("name"), TEXT("'name' is required"), OnComplete, Name)
		|| !ReadRequiredText(Body, TEXT("path"), TEXT("'path' (destination folder, e.g. /Game/Materials) is required"), OnComplete, Path)
		|| !ReadRequiredText(Body, TEXT("parent"), TEXT("'parent' (the material/instance to inherit from) is required"), OnComplete, ParentText))
	{
		return true;
	}
	// Path is both the input and the output of this check. The FString copy keeps the text being
	// read apart from the one being written; passing Path twice would let the check overwrite its
	// own input. What comes back in Path is used from here on.
	const OrvaneAINames::FCheck Location = OrvaneAINames::CheckNewAssetLocation(Name, TEXT("name"), FString(Path), TEXT("path"), Path);
	if (!Location.IsAccepted())
	{
		SendError(OnComplete, Location.ErrorCode, Location.Message, { Location.Suggestion });
		return true;
	}

	// Any material interface will do as a parent, so an instance can inherit from another
	// instance.
	UMaterialInterface* Parent = OrvaneAIUtils::FindMaterialInterface(ParentText);
	if (!Parent)
	{
		SendError(OnComplete, TEXT("PARENT_NOT_FOUND"), FString::Printf(TEXT("Parent material not found: %s"), *ParentText), { TEXT("Use search_assets to find the parent material's path") });
		return true;
	}
	// The slash operator joins with a single separator: "/Game/Materials" and "MI_Red" give
	// "/Game/Materials/MI_Red".
	const FString PackageName = Path / Name;
	// Tested before the transaction and the factory exist, so a taken name gets its own error code
	// and changes nothing.
	if (OrvaneAINames::AssetExists(PackageName, Name))
	{
		SendError(OnComplete, TEXT("ASSET_ALREADY_EXISTS"), FString::Printf(TEXT("Asset already exists at '%s'"), *PackageName), { TEXT("Use a different name or path") });
		return true;
	}

	FScopedTransaction Transaction(NSLOCTEXT("OrvaneAI", "CreateMaterialInstance", "Create Material Instance"));
	// The factory is a throwaway helper, so it lives in the transient package and is never saved
	// with the asset. Its parent must be set before CreateAsset, which runs the factory.
	UMaterialInstanceConstantFactoryNew* Factory = NewObject<UMaterialInstanceConstantFactoryNew>(GetTransientPackage());
	Factory->InitialParent = Parent;
	// The asset is created in memory and its package is left unsaved; nothing in this handler
	// writes it to disk.
	UObject* Asset = FAssetToolsModule::GetModule().Get().CreateAsset(Name, Path, UMaterialInstanceConstant::StaticClass(), Factory);
	if (!Asset)
	{
		Transaction.Cancel();
		SendError(OnComplete, TEXT("CREATE_FAILED"), TEXT("Failed to create Material Instance"));
		return true;
	}
	const TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	// This is the full object path, package and object name, as in
	// "/Game/Materials/MI_Red.MI_Red", and not the bare PackageName.
	Result->SetStringField(TEXT("asset_path"), Asset->GetPathName());
	Result->SetStringField(TEXT("type"), TEXT("material_instance"));
	Result->SetStringField(TEXT("parent"), Parent->GetPathName());
	Result->SetStringField(TEXT("message"), TEXT("Created Material Instance. Use set_material_instance_parameter to override its parameters (read_material mode='overview' on the parent lists available parameter names)."));
	SendSuccess(OnComplete, Result);
	return true;
}
