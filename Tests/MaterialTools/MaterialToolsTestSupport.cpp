#include "MaterialToolsTestSupport.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "Editor.h"
#include "Engine/Texture2D.h"
#include "HttpServerRequest.h"
#include "HttpServerResponse.h"
#include "MaterialEditingLibrary.h"
#include "Modules/ModuleManager.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/EditorSeams.h"
#include "StandIn/EngineMaterials.h"
#include "StandIn/MaterialSeams.h"
#include "StandIn/ObjectSystem.h"
#include "Subsystems/AssetEditorSubsystem.h"
#include "UObject/Package.h"

namespace MaterialToolsTest
{
	std::string Utf8(const FString& Text)
	{
		return TCHAR_TO_UTF8(*Text);
	}

	void FMaterialToolsTest::SetUp()
	{
		UE::StandIn::InitializeObjectSystem();
		UE::StandIn::CreateEditorEngine();
		FModuleManager::Get().LoadModule(TEXT("AssetRegistry"));
		FModuleManager::Get().LoadModule(TEXT("MaterialEditor"));
		UE::StandIn::EnsureDefaultMaterial();
		UE::StandIn::EnsurePowerToRoughness();
		Module = std::make_unique<FOrvaneAIModule>();
	}

	void FMaterialToolsTest::TearDown()
	{
		Module.reset();
		if (GEditor) { GEditor->GetEditorSubsystem<UAssetEditorSubsystem>()->CloseAllAssetEditors(); }
		UE::StandIn::ClearMaterialSeams();
		UE::StandIn::DestroyEditorEngine();
		UE::StandIn::ResetObjectsForTest();
	}

	FToolAnswer FMaterialToolsTest::Call(FOrvaneAIModule::FToolHandler Handler, const FString& BodyText)
	{
		return OrvaneAITest::CallHandlerWithText(*Module, Handler, BodyText);
	}

	FToolAnswer FMaterialToolsTest::ParseEnvelope(const FString& EnvelopeText)
	{
		return OrvaneAITest::ParseToolEnvelope(EnvelopeText);
	}

	UMaterial* FMaterialToolsTest::MakeMaterial(const TCHAR* Name, const TCHAR* Folder)
	{
		UPackage* Package = CreatePackage(*(FString(Folder) + Name));
		UMaterial* Material = NewObject<UMaterial>(Package, FName(Name), RF_Public | RF_Standalone | RF_Transactional);
		FAssetRegistryModule::AssetCreated(Material);
		return Material;
	}

	UMaterialExpression* FMaterialToolsTest::Add(UMaterial* Material, const TCHAR* ShortName, int32 X, int32 Y)
	{
		UClass* Class = FindObject<UClass>(nullptr, *(FString(TEXT("/Script/Engine.MaterialExpression")) + ShortName));
		EXPECT_NE(Class, nullptr) << Utf8(ShortName);
		UMaterialExpression* Expression = UMaterialEditingLibrary::CreateMaterialExpression(Material, Class, X, Y);
		EXPECT_NE(Expression, nullptr) << Utf8(ShortName);
		return Expression;
	}

	UMaterialInstanceConstant* FMaterialToolsTest::MakeInstance(UMaterialInterface* Parent, const TCHAR* Name)
	{
		UPackage* Package = CreatePackage(*(FString(TEXT("/Game/Tests/")) + Name));
		UMaterialInstanceConstant* Instance = NewObject<UMaterialInstanceConstant>(Package, FName(Name), RF_Public | RF_Standalone | RF_Transactional);
		if (Parent) { Instance->SetParentEditorOnly(Parent); }
		FAssetRegistryModule::AssetCreated(Instance);
		return Instance;
	}

	UTexture2D* FMaterialToolsTest::MakeTexture(const TCHAR* Name)
	{
		UPackage* Package = CreatePackage(*(FString(TEXT("/Game/Tests/")) + Name));
		return NewObject<UTexture2D>(Package, FName(Name), RF_Public | RF_Standalone);
	}

	IMaterialEditor* FMaterialToolsTest::OpenEditor(UObject* Asset)
	{
		UAssetEditorSubsystem* Editors = GEditor->GetEditorSubsystem<UAssetEditorSubsystem>();
		EXPECT_TRUE(Editors->OpenEditorForAsset(Asset));
		IAssetEditorInstance* Instance = Editors->FindEditorForAsset(Asset, false);
		if (!Instance || Instance->GetEditorName() != FName(TEXT("MaterialEditor"))) { return nullptr; }
		return static_cast<IMaterialEditor*>(Instance);
	}
}
