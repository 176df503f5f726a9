// A fresh process that links only the object system opens the engine modules by name, in the editor host's
// order, and must then find every type by path and load the demo project's packages without having touched
// any class first: what a module registers exists once the module is loaded.
#include "CoreMinimal.h"
#include "HostModules.h"
#include "TestSupport.h"
#include "Dom/JsonObject.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/ObjectSystem.h"
#include "StandIn/Project.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace
{
	TSharedPtr<FJsonObject> ReadJsonFile(const FString& Path)
	{
		FString Text;
		TSharedPtr<FJsonObject> Object;
		if (FFileHelper::LoadFileToString(Text, *Path)) { FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Object); }
		return Object;
	}

	/** "/Script/Pkg.Name" of every type the reflection catalogue describes. */
	TArray<FString> CatalogueTypePaths()
	{
		const FString Dir = UE::StandIn::GetCatalogueDir();
		TArray<FString> Paths;
		const TSharedPtr<FJsonObject> Manifest = ReadJsonFile(Dir / TEXT("Catalogue.json"));
		if (!Manifest) { return Paths; }
		for (const TSharedPtr<FJsonValue>& File : Manifest->GetArrayField(TEXT("files")))
		{
			const TSharedPtr<FJsonObject> Document = ReadJsonFile(Dir / File->AsString());
			if (!Document) { Paths.Add(TEXT("unreadable catalogue file ") + File->AsString()); continue; }
			const FString Package = Document->GetStringField(TEXT("package"));
			for (const TSharedPtr<FJsonValue>& Type : Document->GetArrayField(TEXT("types")))
			{
				const TSharedPtr<FJsonObject>& Entry = Type->AsObject();
				const FString Suffix = Entry->GetStringField(TEXT("kind")) == TEXT("delegate") ? TEXT("__DelegateSignature") : TEXT("");
				Paths.Add(Package + TEXT(".") + Entry->GetStringField(TEXT("name")) + Suffix);
			}
		}
		return Paths;
	}
}

TEST(ModuleLoad, EveryTypeOfTheHostsModulesIsFoundByPathAndPackagesLoadWithoutPriorUse)
{
	UE::StandIn::Test::FTempDir Temp;
	const std::filesystem::path Project = std::filesystem::path(Temp.PathUtf8()) / "DemoProject";
	std::filesystem::create_directories(Project);
	std::filesystem::copy(ORVANE_SOURCE_DIR "/Samples/DemoProject/Content", Project / "Content", std::filesystem::copy_options::recursive);
	std::filesystem::copy_file(ORVANE_SOURCE_DIR "/Samples/DemoProject/DemoProject.uproject", Project / "DemoProject.uproject");
	UE::StandIn::SetProjectFile(UTF8_TO_TCHAR((Project / "DemoProject.uproject").c_str()));

	UE::StandIn::InitializeObjectSystem();
	const int32 LinkedRegistrations = UE::StandIn::GetNativeTypeRegistrationPaths().Num();
	for (const FName& Module : GetHostEngineModuleNames()) { FModuleManager::Get().LoadModule(Module); }
	const TArray<FString> NativePaths = UE::StandIn::GetNativeTypeRegistrationPaths();
	ASSERT_GT(NativePaths.Num(), LinkedRegistrations) << "the modules were opened by name, not linked";

	// Node classes of each editor graph family are among them (the list above would pass on an empty host).
	for (const TCHAR* NodeClass : { TEXT("/Script/BlueprintGraph.K2Node_IfThenElse"), TEXT("/Script/BlueprintGraph.K2Node_Event"),
		TEXT("/Script/AnimGraph.AnimGraphNode_TwoWayBlend"), TEXT("/Script/UnrealEd.MaterialGraphNode"), TEXT("/Script/UMGEditor.WidgetBlueprint"),
		TEXT("/Script/GameplayTagsEditor.GameplayTagsK2Node_SwitchGameplayTag") })
	{
		EXPECT_TRUE(NativePaths.Contains(NodeClass)) << TCHAR_TO_UTF8(NodeClass);
	}
	for (const FString& Path : NativePaths)
	{
		EXPECT_NE(FindObject<UObject>(nullptr, *Path), nullptr) << "native type not made at module load: " << TCHAR_TO_UTF8(*Path);
		FString ShortName;
		Path.Split(TEXT("."), nullptr, &ShortName);
		EXPECT_NE(FindFirstObject<UObject>(*ShortName, EFindFirstObjectOptions::None), nullptr) << TCHAR_TO_UTF8(*Path);
	}
	const TArray<FString> CataloguePaths = CatalogueTypePaths();
	EXPECT_GT(CataloguePaths.Num(), 200);
	for (const FString& Path : CataloguePaths)
	{
		EXPECT_NE(FindObject<UObject>(nullptr, *Path), nullptr) << "catalogue type: " << TCHAR_TO_UTF8(*Path);
	}

	// Every package of the demo project names its classes (Blueprint, animation, material and widget nodes);
	// nothing touched those classes before.
	int32 Packages = 0;
	for (const std::filesystem::directory_entry& Entry : std::filesystem::recursive_directory_iterator(Project / "Content"))
	{
		if (Entry.path().extension() != ".uasset") { continue; }
		const std::string Relative = std::filesystem::relative(Entry.path(), Project / "Content").replace_extension().string();
		const FString Package = FString(TEXT("/Game/")) + UTF8_TO_TCHAR(Relative.c_str());
		EXPECT_NE(LoadPackage(nullptr, *Package, 0), nullptr) << TCHAR_TO_UTF8(*Package);
		++Packages;
	}
	EXPECT_GE(Packages, 17);
	UE::StandIn::SetProjectFile(FString());
}

TEST(ModuleLoad, TheHostOpensEveryEngineModuleThePluginsBuildRulesName)
{
	std::ifstream In(ORVANE_SOURCE_DIR "/Plugins/OrvaneAI/Source/OrvaneAI/OrvaneAI.Build.cs");
	std::ostringstream Rules;
	Rules << In.rdbuf();
	// Only the module lists: third-party libraries (AddEngineThirdParty...) are linked, not opened as modules.
	std::string Text;
	const std::regex List("DependencyModuleNames\\.AddRange\\([^)]*\\)");
	const std::string Whole = Rules.str();
	for (std::sregex_iterator It(Whole.begin(), Whole.end(), List), End; It != End; ++It) { Text += It->str(); }
	const std::regex Quoted("\"([A-Za-z]+)\"");
	int Named = 0;
	for (std::sregex_iterator It(Text.begin(), Text.end(), Quoted), End; It != End; ++It)
	{
		const std::string Module = (*It)[1];
		if (Module == "Core" || Module.rfind("Orvane", 0) == 0) { continue; } // loaded first / the plugin's own
		++Named;
		EXPECT_TRUE(GetHostEngineModuleNames().Contains(FName(UTF8_TO_TCHAR(Module.c_str())))) << Module;
	}
	EXPECT_GT(Named, 15);
}
