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

	const TArray<TSharedPtr<FJsonValue>>& FToolAnswer::Array(const TCHAR* Field) const
	{
		static const TArray<TSharedPtr<FJsonValue>> Empty;
		const TArray<TSharedPtr<FJsonValue>>* Found = nullptr;
		if (Data.IsValid() && Data->TryGetArrayField(Field, Found)) { return *Found; }
		ADD_FAILURE() << "no array " << Utf8(Field) << " in " << Utf8(Raw);
		return Empty;
	}

	TSharedPtr<FJsonObject> FToolAnswer::Item(const TCHAR* Field, int32 Index) const
	{
		const TArray<TSharedPtr<FJsonValue>>& Items = Array(Field);
		if (!Items.IsValidIndex(Index))
		{
			ADD_FAILURE() << "no item " << Index << " in " << Utf8(Field);
			return MakeShared<FJsonObject>();
		}
		return Items[Index]->AsObject();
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
		FHttpServerRequest Request;
		const FTCHARToUTF8 Utf8Body(*BodyText);
		Request.Body.Append(reinterpret_cast<const uint8*>(Utf8Body.Get()), Utf8Body.Length());
		FString Answer;
		int32 Answers = 0;
		const bool bHandled = (Module.get()->*Handler)(Request, [&Answer, &Answers](TUniquePtr<FHttpServerResponse>&& Response)
		{
			++Answers;
			Answer = FString(UTF8_TO_TCHAR(std::string(reinterpret_cast<const char*>(Response->Body.GetData()), Response->Body.Num()).c_str()));
		});
		EXPECT_TRUE(bHandled);
		EXPECT_EQ(Answers, 1) << "a handler answers exactly once";
		return ParseEnvelope(Answer);
	}

	FToolAnswer FMaterialToolsTest::ParseEnvelope(const FString& EnvelopeText)
	{
		FToolAnswer Answer;
		FString Text = EnvelopeText;
		const FString Open = TEXT("<tool_use_error>");
		const FString Close = TEXT("</tool_use_error>");
		if (Text.StartsWith(Open, ESearchCase::CaseSensitive) && Text.EndsWith(Close, ESearchCase::CaseSensitive))
		{
			Text = Text.Mid(Open.Len(), Text.Len() - Open.Len() - Close.Len());
		}
		Answer.Raw = Text;
		TSharedPtr<FJsonObject> Envelope;
		if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Envelope) || !Envelope.IsValid())
		{
			ADD_FAILURE() << "not an envelope: " << Utf8(Text);
			return Answer;
		}
		Answer.bSuccess = Envelope->GetBoolField(TEXT("success"));
		const TSharedPtr<FJsonObject>* Data = nullptr;
		if (Envelope->TryGetObjectField(TEXT("data"), Data)) { Answer.Data = *Data; }
		const TSharedPtr<FJsonObject>* Error = nullptr;
		if (Envelope->TryGetObjectField(TEXT("error"), Error))
		{
			Answer.ErrorCode = (*Error)->GetStringField(TEXT("error_code"));
			Answer.Message = (*Error)->GetStringField(TEXT("message"));
			for (const TSharedPtr<FJsonValue>& Value : (*Error)->GetArrayField(TEXT("suggestions"))) { Answer.Suggestions.Add(Value->AsString()); }
		}
		return Answer;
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
