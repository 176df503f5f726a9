// The plugin module as the editor loads it (through the module manager, in this process) in a temporary HOME and
// project whose Plugins folder holds the staged plugin, with the headless editor's recorders: tabs, menus,
// commands, notifications and windows are journaled, not drawn. Peers are local fakes: the model API and the
// vendor backend.
#pragma once

#include "CoreMinimal.h"
#include "../Account/AccountTestSupport.h"
#include "../Agent/AgentTestSupport.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "Engine/Blueprint.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "Framework/Docking/TabManager.h"
#include "Framework/Notifications/NotificationManager.h"
#include "Interfaces/IPluginManager.h"
#include "Modules/ModuleManager.h"
#include "Account/OrvaneAIAuth.h"
#include "Account/OrvaneAIEula.h"
#include "Module/OrvaneAIModule.h"
#include "EditorUI/SOrvaneAIPanel.h"
#include "SWebBrowser.h"
#include "StandIn/WebBrowserSeams.h"
#include "StandIn/BlueprintEditorSeams.h"
#include "StandIn/EditorSeams.h"
#include "StandIn/GameThread.h"
#include "StandIn/SlateJournal.h"
#include "StandIn/SlateSeams.h"
#include "StandIn/ToolMenusSeams.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "ToolCallSupport.h"
#include "UObject/Package.h"

#include <filesystem>

namespace EditorUITest
{
	using AgentTest::Str;
	using AgentTest::Utf8;

	/** A new actor Blueprint under /Game/UITests/, known to the asset registry; names get a number, since object
	 *  names stay taken for the life of the process. */
	inline UBlueprint* MakeTestBlueprint(const TCHAR* Name)
	{
		static int32 Count = 0;
		const FString UniqueName = FString::Printf(TEXT("%s_%d"), Name, ++Count);
		UPackage* Package = CreatePackage(*(FString(TEXT("/Game/UITests/")) + UniqueName));
		UBlueprint* Blueprint = FKismetEditorUtilities::CreateBlueprint(FindObject<UClass>(nullptr, TEXT("/Script/Engine.Actor")), Package, FName(*UniqueName),
			BPTYPE_Normal, UBlueprint::StaticClass(), UBlueprintGeneratedClass::StaticClass());
		if (Blueprint) { FAssetRegistryModule::AssetCreated(Blueprint); }
		return Blueprint;
	}

	/** A chat panel whose page has loaded: every statement the module sends reaches its browser, in order. */
	struct FRecordingPanel
	{
		FRecordingPanel()
		{
			Panel = SNew(SOrvaneAIPanel);
			if (const TSharedPtr<SWebBrowser> Browser = Panel->GetBrowser())
			{
				UE::StandIn::CompleteBrowserLoad(*Browser);
				UE::StandIn::PumpGameThreadUntilIdle();
			}
		}
		/** What the page has run so far. */
		const TArray<FString>& Scripts() const
		{
			static const TArray<FString> None;
			return Panel->GetBrowser() ? Panel->GetBrowser()->GetStandInExecutedScripts() : None;
		}
		/** The statements that call the page's callback Name, in order. */
		TArray<FString> CallsOf(const FString& Name) const
		{
			TArray<FString> Found;
			for (const FString& Script : Scripts()) { if (Script.StartsWith(TEXT("window.") + Name + TEXT(" "))) { Found.Add(Script); } }
			return Found;
		}
		/** Calls a bridge function the way the page does: JSON arguments in, the return value as JSON out. */
		FString Call(const FString& Function, const FString& ArgumentsJson = TEXT("[]")) const
		{
			const UE::StandIn::FBoundCallResult Result = UE::StandIn::CallBoundFunction(*Panel->GetBrowser(), TEXT("orvaneai"), Function, ArgumentsJson);
			EXPECT_TRUE(Result.bOk) << AgentTest::Utf8(Function) << ": " << AgentTest::Utf8(Result.Error);
			return Result.ResultJson;
		}
		/** A bridge call whose result is a string: the string itself (empty for any other result). */
		FString CallText(const FString& Function, const FString& ArgumentsJson = TEXT("[]")) const
		{
			TArray<TSharedPtr<FJsonValue>> Values;
			FString Text;
			if (FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(TEXT("[") + Call(Function, ArgumentsJson) + TEXT("]")), Values) && Values.Num() == 1) { Values[0]->TryGetString(Text); }
			return Text;
		}
		/** Runs the panel's tick, which delivers the run-stopped notice. */
		void Tick(float DeltaSeconds = 0.016f) { Panel->Tick(FGeometry(), 0.0, DeltaSeconds); }

		TSharedPtr<SOrvaneAIPanel> Panel;
	};

	class FEditorUITest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			UE::StandIn::InitializeObjectSystem();
			for (const TCHAR* Name : { TEXT("ANTHROPIC_API_KEY"), TEXT("OPENAI_API_KEY"), TEXT("MINIMAX_API_KEY"), TEXT("ORVANEAI_CODEX_PROXY_URL"),
				TEXT("ORVANEAI_CODEX_PROXY_KEY"), TEXT("ORVANEAI_EVAL_MODEL"), TEXT("ORVANEAI_EVAL_THINKING"), TEXT("ORVANEAI_EVAL_EFFORT"),
				TEXT("ORVANEAI_EVAL_FAST_MODE"), TEXT("ORVANE_VERCEL_BYPASS"), TEXT("ORVANEAI_SESSION_RETENTION_DAYS") })
			{
				Environment.Unset(Name);
			}
			Environment.Set(TEXT("HOME"), Home.Path());
			Environment.Set(TEXT("ORVANE_BACKEND_URL"), Backend.BaseUrl());
			Environment.Set(TEXT("ORVANE_TELEMETRY_DISABLE"), TEXT("1"));
			Environment.Set(TEXT("ORVANEAI_PORT"), FString::FromInt(OrvaneAITest::FreeLoopbackPort()));
			ProjectDir = FPaths::Combine(ProjectRoot.Path(), TEXT("UIProject"));
			UE::StandIn::Test::WriteFileBytes(Utf8(FPaths::Combine(ProjectDir, TEXT("UIProject.uproject"))), "{ \"FileVersion\": 3 }");
			std::filesystem::create_directories(Utf8(FPaths::Combine(ProjectDir, TEXT("Plugins"))));
			std::filesystem::create_directory_symlink(std::string(ORVANE_BUILD_DIR) + "/Plugins/OrvaneAI", Utf8(FPaths::Combine(ProjectDir, TEXT("Plugins"), TEXT("OrvaneAI"))));
			UE::StandIn::SetProjectFile(FPaths::Combine(ProjectDir, TEXT("UIProject.uproject")));
			IPluginManager::Get().RefreshPluginsList();
			UE::StandIn::CreateEditorEngine();
			FModuleManager::Get().LoadModule(TEXT("ToolMenus")); // the editor has it loaded before any plugin
			UE::StandIn::ResetSlateState();
			UE::StandIn::ResetToolMenus();
			UE::StandIn::ClearUIJournal();
			FSlateNotificationManager::Get().ResetStandIn();
		}

		void TearDown() override
		{
			UE::StandIn::CloseAllBlueprintEditors();
			Panels.Empty();
			if (FModuleManager::Get().IsModuleLoaded(TEXT("OrvaneAI"))) { FModuleManager::Get().UnloadModule(TEXT("OrvaneAI")); }
			UE::StandIn::PumpGameThreadUntilIdle();
			UE::StandIn::ResetSlateState();
			UE::StandIn::ResetToolMenus();
			UE::StandIn::DestroyEditorEngine();
			UE::StandIn::SetProjectFile(FString());
			IPluginManager::Get().RefreshPluginsList();
		}

		/** Loads and starts the module as the editor does; the menus become ready as they do after start-up. */
		FOrvaneAIModule& StartModule()
		{
			FOrvaneAIModule& Module = FModuleManager::LoadModuleChecked<FOrvaneAIModule>(TEXT("OrvaneAI"));
			UE::StandIn::SetToolMenusReady();
			return Module;
		}

		/** Agreement accepted and a stored backend session: the send gate lets messages through. */
		void SignIn() const
		{
			ASSERT_TRUE(OrvaneAIEula::Accept());
			FOrvaneAIAuthSession Session;
			Session.Token = TEXT("session-token");
			Session.MachineId = TEXT("machine");
			Session.UserId = TEXT("user");
			Session.Email = TEXT("user@example.com");
			ASSERT_TRUE(OrvaneAIAuth::SaveSession(Session));
		}

		FRecordingPanel& OpenPanel() { return *Panels.Add_GetRef(MakeUnique<FRecordingPanel>()); }

		FString SessionsDir() const { return FPaths::Combine(ProjectDir, TEXT("Saved"), TEXT("OrvaneAI"), TEXT("sessions")); }

		UE::StandIn::FScopedEnvironmentOverlay Environment;
		UE::StandIn::Test::FTempDir Home;
		UE::StandIn::Test::FTempDir ProjectRoot;
		FString ProjectDir;
		OrvaneAccountTest::FFakeBackend Backend;
		TArray<TUniquePtr<FRecordingPanel>> Panels;
	};

	/** The module started, with the Anthropic route pointed at a fake model API; runs end before each test does. */
	class FPanelRunTest : public FEditorUITest
	{
	protected:
		void SetUp() override
		{
			FEditorUITest::SetUp();
			SetUpPluginFiles();
			Module = &StartModule();
			FOrvaneAIAgentConfig Config = Module->GetConfig();
			Config.AnthropicApiKey = TEXT("sk-test-key");
			Config.AnthropicBaseUrl = Server.BaseUrl();
			Config.RetryBaseDelayMs = 1.0;
			Config.RetryJitter = 0.0;
			Module->SetConfig(Config);
		}

		void TearDown() override
		{
			Server.Release();
			if (FModuleManager::Get().IsModuleLoaded(TEXT("OrvaneAI")))
			{
				if (Module->IsAgentRunning()) { Module->AbortAgent(); }
				WaitForIdle();
			}
			FEditorUITest::TearDown();
		}

		/** Runs before the module starts: a test may change the project's copy of the plugin. */
		virtual void SetUpPluginFiles() {}

		/** Pumps the game thread until no panel run is active and its end-of-run step has run. */
		void WaitForIdle() const
		{
			ASSERT_TRUE(UE::StandIn::PumpUntil([this] { return !Module->IsAgentRunning(); }, 30.0));
			UE::StandIn::PumpGameThreadUntilIdle();
		}

		AgentTest::FFakeModelServer Server;
		FOrvaneAIModule* Module = nullptr;
	};
}
