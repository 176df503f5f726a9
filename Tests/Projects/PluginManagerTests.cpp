#include "CoreMinimal.h"
#include "Interfaces/IPluginManager.h"
#include "Modules/ModuleManager.h"
#include "StandIn/PluginManagerSeams.h"
#include "StandIn/Project.h"
#include "StandIn/LogCapture.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <filesystem>

using namespace UE::StandIn;
using namespace UE::StandIn::Test;

namespace
{
	int32 GStartups = 0;
	struct FPluginTestModule : IModuleInterface
	{
		void StartupModule() override { ++GStartups; }
	};
}

// Linked into this test binary: found by name without a library on disk, like a statically linked module.
IMPLEMENT_MODULE(FPluginTestModule, OrvanePluginTestModule)

TEST(PluginDescriptorTest, ReadsFieldsAndModules)
{
	FPluginDescriptor Descriptor;
	FText Reason;
	ASSERT_TRUE(Descriptor.Read(TEXT(R"({
		"FileVersion": 3, "Version": 7, "VersionName": "1.2.3", "FriendlyName": "Orvane AI", "EnabledByDefault": true,
		"CanContainContent": true,
		"Modules": [
			{ "Name": "OrvaneLayoutCore", "Type": "Editor", "LoadingPhase": "Default" },
			{ "Name": "OrvaneAI", "Type": "editor", "LoadingPhase": "postengineinit" },
			{ "Name": "Plain", "Type": "Runtime" }
		] })"), &Reason)) << TCHAR_TO_UTF8(*Reason.ToString());
	EXPECT_EQ(Descriptor.Version, 7);
	EXPECT_EQ(Descriptor.VersionName, FString(TEXT("1.2.3")));
	EXPECT_EQ(Descriptor.FriendlyName, FString(TEXT("Orvane AI")));
	EXPECT_EQ(Descriptor.EnabledByDefault, EPluginEnabledByDefault::Enabled);
	EXPECT_TRUE(Descriptor.bCanContainContent);
	ASSERT_EQ(Descriptor.Modules.Num(), 3);
	EXPECT_EQ(Descriptor.Modules[1].Name, FName(TEXT("OrvaneAI")));
	EXPECT_EQ(Descriptor.Modules[1].Type, EHostType::Editor);
	EXPECT_EQ(Descriptor.Modules[1].LoadingPhase, ELoadingPhase::PostEngineInit);
	EXPECT_EQ(Descriptor.Modules[2].LoadingPhase, ELoadingPhase::Default) << "phase defaults to Default";
}

TEST(PluginDescriptorTest, RejectsInvalidDescriptorsAndKeepsThePreviousContent)
{
	const TCHAR* Invalid[] = {
		TEXT("not json"),
		TEXT("[1, 2]"),
		TEXT(R"({ "VersionName": "no file version" })"),
		TEXT(R"({ "FileVersion": 3, "Modules": [ { "Name": "M", "Type": "Spaceship" } ] })"),
		TEXT(R"({ "FileVersion": 3, "Modules": [ { "Name": "M", "Type": "Editor", "LoadingPhase": "Later" } ] })"),
		TEXT(R"({ "FileVersion": 3, "Modules": [ { "Type": "Editor" } ] })"),
		TEXT(R"({ "FileVersion": 3, "Modules": [ "OrvaneAI" ] })"),
	};
	for (const TCHAR* Text : Invalid)
	{
		FPluginDescriptor Descriptor;
		Descriptor.VersionName = FString(TEXT("kept"));
		FText Reason;
		EXPECT_FALSE(Descriptor.Read(Text, &Reason)) << TCHAR_TO_UTF8(Text);
		EXPECT_FALSE(Reason.IsEmpty());
		EXPECT_EQ(Descriptor.VersionName, FString(TEXT("kept")));
	}
}

namespace
{
	class PluginManagerTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			Root = Temp.PathUtf8() + "/Game";
			std::filesystem::create_directories(Root);
			WriteFileBytes(Root + "/Game.uproject", R"({ "FileVersion": 3, "Plugins": [ { "Name": "Optional", "Enabled": true }, { "Name": "Dropped", "Enabled": false } ] })");
			AddPlugin("OrvaneAI", R"({ "FileVersion": 3, "VersionName": "2.0.1", "EnabledByDefault": true,
				"Modules": [ { "Name": "OrvanePluginTestModule", "Type": "Editor", "LoadingPhase": "PostEngineInit" } ] })");
			AddPlugin("Optional", R"({ "FileVersion": 3, "EnabledByDefault": false })");
			AddPlugin("Dropped", R"({ "FileVersion": 3, "EnabledByDefault": true })");
			AddPlugin("Broken", R"({ "FileVersion": )");
			std::filesystem::create_directories(Root + "/Plugins/Group/Deeper");
			WriteFileBytes(Root + "/Plugins/Group/Deeper/Deeper.uplugin", R"({ "FileVersion": 3 })");
			SetProjectFile(UTF8_TO_TCHAR((Root + "/Game.uproject").c_str()));
		}
		void TearDown() override
		{
			SetFindPluginReturnsNull(false);
			SetProjectFile(FString());
		}
		void AddPlugin(const std::string& Name, const std::string& Descriptor)
		{
			std::filesystem::create_directories(Root + "/Plugins/" + Name);
			WriteFileBytes(Root + "/Plugins/" + Name + "/" + Name + ".uplugin", Descriptor);
		}
		static TArray<FString> Names(const TArray<TSharedRef<IPlugin>>& Plugins)
		{
			TArray<FString> Result;
			for (const TSharedRef<IPlugin>& Plugin : Plugins) { Result.Add(Plugin->GetName()); }
			return Result;
		}

		FTempDir Temp;
		std::string Root;
	};
}

TEST_F(PluginManagerTest, DiscoversProjectPluginsOneFolderDeep)
{
	FLogCapture Capture;
	IPluginManager::Get().RefreshPluginsList();
	EXPECT_EQ(Names(IPluginManager::Get().GetDiscoveredPlugins()), (TArray<FString>{ TEXT("Dropped"), TEXT("Optional"), TEXT("OrvaneAI") }));
	EXPECT_EQ(Names(IPluginManager::Get().GetEnabledPlugins()), (TArray<FString>{ TEXT("Optional"), TEXT("OrvaneAI") }))
		<< "the project file's switches win over EnabledByDefault";
	EXPECT_EQ(Capture.CountIn(TEXT("LogPluginManager"), ELogVerbosity::Warning), 1) << "the broken descriptor is reported and skipped";

	const TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(TEXT("orvaneai"));
	ASSERT_TRUE(Plugin.IsValid());
	const FString Base = UTF8_TO_TCHAR((Root + "/Plugins/OrvaneAI").c_str());
	EXPECT_EQ(Plugin->GetBaseDir(), Base);
	EXPECT_EQ(Plugin->GetContentDir(), Base + TEXT("/Content"));
	EXPECT_EQ(Plugin->GetDescriptorFileName(), Base + TEXT("/OrvaneAI.uplugin"));
	EXPECT_EQ(Plugin->GetDescriptor().VersionName, FString(TEXT("2.0.1")));
	EXPECT_EQ(Plugin->GetName(), FString(TEXT("OrvaneAI")));
	EXPECT_FALSE(IPluginManager::Get().FindPlugin(TEXT("Deeper")).IsValid());
}

TEST_F(PluginManagerTest, FollowsTheOpenProjectAndHonoursTheNullSeam)
{
	EXPECT_TRUE(IPluginManager::Get().FindPlugin(TEXT("OrvaneAI")).IsValid());
	SetFindPluginReturnsNull(true);
	EXPECT_FALSE(IPluginManager::Get().FindPlugin(TEXT("OrvaneAI")).IsValid());
	SetFindPluginReturnsNull(false);

	FTempDir Other;
	WriteFileBytes(Other.PathUtf8() + "/Empty.uproject", "{}");
	SetProjectFile(Other.Path() / TEXT("Empty.uproject"));
	EXPECT_FALSE(IPluginManager::Get().FindPlugin(TEXT("OrvaneAI")).IsValid()) << "another project, other plugins";
	EXPECT_TRUE(IPluginManager::Get().GetDiscoveredPlugins().IsEmpty());
}

TEST_F(PluginManagerTest, LoadsEnabledPluginModulesOnlyInTheirPhase)
{
	GStartups = 0;
	EXPECT_TRUE(IPluginManager::Get().LoadModulesForEnabledPlugins(ELoadingPhase::Default));
	EXPECT_FALSE(FModuleManager::Get().IsModuleLoaded(TEXT("OrvanePluginTestModule")));
	EXPECT_TRUE(IPluginManager::Get().LoadModulesForEnabledPlugins(ELoadingPhase::PostEngineInit));
	EXPECT_TRUE(FModuleManager::Get().IsModuleLoaded(TEXT("OrvanePluginTestModule")));
	EXPECT_EQ(GStartups, 1);
	FModuleManager::Get().UnloadModule(TEXT("OrvanePluginTestModule"));

	AddPlugin("Unbuilt", R"({ "FileVersion": 3, "Modules": [ { "Name": "OrvaneNotBuiltModule", "Type": "Editor" } ] })");
	IPluginManager::Get().RefreshPluginsList();
	FLogCapture Capture;
	EXPECT_FALSE(IPluginManager::Get().LoadModulesForEnabledPlugins(ELoadingPhase::Default));
	EXPECT_TRUE(Capture.Contains(TEXT("LogPluginManager"), ELogVerbosity::Error,
		TEXT("Plugin 'Unbuilt' failed to load because module 'OrvaneNotBuiltModule' could not be loaded.")));
}
