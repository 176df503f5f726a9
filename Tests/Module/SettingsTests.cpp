// "settings.json", the environment the module reads at start-up, and the evaluation overrides.
#include "ModuleTestSupport.h"

#include "Account/OrvaneAIEula.h"
#include "Persistence/OrvaneAIKeyStore.h"
#include "Persistence/OrvaneAISessionStorage.h"

#include <cerrno>
#include <cstring>

using namespace ModuleTest;

namespace
{
	using FSettingsTest = FModuleFixture;

	bool HasWarning(const UE::StandIn::FLogCapture& Log, const FString& Text)
	{
		return Log.Contains(TEXT("LogOrvaneAI"), ELogVerbosity::Warning, Text);
	}

	/** Member names of the file's top-level object, in file order. */
	std::vector<std::string> KeysInOrder(const std::string& Text)
	{
		std::vector<std::string> Keys;
		const TSharedPtr<FJsonObject> Object = ParseObject(Text);
		if (!Object.IsValid()) { return Keys; }
		for (const auto& Member : Object->Values) { Keys.push_back(Utf8(Member.Key)); }
		return Keys;
	}

	const std::vector<std::string> SettingsKeys = { "model", "thinking_mode", "thinking_budget_tokens", "effort_level", "fast_mode", "onboarding_dismissed", "codex_notice_seen", "plan_editor" };
}

TEST_F(FSettingsTest, MissingFileKeepsDefaultsSilently)
{
	UE::StandIn::FLogCapture Log;
	Start();
	const FOrvaneAIAgentConfig Defaults;
	EXPECT_EQ(Module->GetConfig().Model, Defaults.Model);
	EXPECT_EQ(Module->GetConfig().ThinkingBudgetTokens, 10000);
	EXPECT_FALSE(Log.ContainsText(TEXT("settings.json")));
	EXPECT_FALSE(FPaths::FileExists(SettingsPath())) << "start-up writes no settings";
}

TEST_F(FSettingsTest, UnreadableContentWarnsNamingTheFileAndKeepsDefaults)
{
	const std::pair<const char*, const TCHAR*> Rows[] = {
		{ "{ \"model\": \"opus\", ", TEXT("is not valid JSON") },
		{ "[ { \"model\": \"opus\" } ]", TEXT("does not hold a JSON object") },
		{ "\"opus\"", TEXT("does not hold a JSON object") },
	};
	for (const auto& [Text, Problem] : Rows)
	{
		SCOPED_TRACE(Text);
		WriteSettings(Text);
		FOrvaneAIModule Fresh;
		UE::StandIn::FLogCapture Log;
		Fresh.LoadSettings();
		EXPECT_TRUE(HasWarning(Log, FString::Printf(TEXT("Could not read settings.json: %s %s; using the default settings until it is mended or set aside"), *SettingsPath(), Problem)));
		EXPECT_EQ(Fresh.GetConfig().Model, TEXT("claude-sonnet-4-6"));
		EXPECT_EQ(ReadSettings(), Text) << "reading changes nothing";
	}
}

TEST_F(FSettingsTest, ReadRulesOfEveryKey)
{
	struct FCase
	{
		const char* Json;
		TFunction<void(const FOrvaneAIAgentConfig&)> Check;
		const TCHAR* Warning;
	};
	const FCase Cases[] = {
		{ R"({"model": "opus"})", [](const FOrvaneAIAgentConfig& C) { EXPECT_EQ(C.Model, TEXT("claude-opus-4-8")); }, nullptr },
		{ R"({"model": "gpt-99-turbo"})", [](const FOrvaneAIAgentConfig& C) { EXPECT_EQ(C.Model, TEXT("claude-sonnet-4-6")); }, TEXT("Unknown model 'gpt-99-turbo' in settings.json, using default") },
		{ R"({"model": ""})", [](const FOrvaneAIAgentConfig& C) { EXPECT_EQ(C.Model, TEXT("claude-sonnet-4-6")); }, nullptr },
		{ R"({"thinking_mode": "banana"})", [](const FOrvaneAIAgentConfig& C) { EXPECT_EQ(C.ThinkingMode, EThinkingMode::Adaptive); }, nullptr },
		{ R"({"thinking_mode": " OFF "})", [](const FOrvaneAIAgentConfig& C) { EXPECT_EQ(C.ThinkingMode, EThinkingMode::Disabled); }, nullptr },
		{ R"({"thinking_mode": "budget"})", [](const FOrvaneAIAgentConfig& C) { EXPECT_EQ(C.ThinkingMode, EThinkingMode::Enabled); }, nullptr },
		{ R"({"thinking_budget_tokens": 0})", [](const FOrvaneAIAgentConfig& C) { EXPECT_EQ(C.ThinkingBudgetTokens, 10000); }, nullptr },
		{ R"({"thinking_budget_tokens": 2048})", [](const FOrvaneAIAgentConfig& C) { EXPECT_EQ(C.ThinkingBudgetTokens, 2048); }, nullptr },
		{ R"({"thinking_budget_tokens": "lots"})", [](const FOrvaneAIAgentConfig& C) { EXPECT_EQ(C.ThinkingBudgetTokens, 10000); },
			TEXT("settings.json holds a value of the wrong type under \"thinking_budget_tokens\"; using its default") },
		{ R"({"effort_level": "ultra"})", [](const FOrvaneAIAgentConfig& C) { EXPECT_EQ(C.EffortLevel, EEffortLevel::Medium); }, nullptr },
		{ R"({"effort_level": "XHigh"})", [](const FOrvaneAIAgentConfig& C) { EXPECT_EQ(C.EffortLevel, EEffortLevel::XHigh); }, nullptr },
		{ R"({"fast_mode": true, "onboarding_dismissed": true, "codex_notice_seen": true})", [](const FOrvaneAIAgentConfig& C)
			{ EXPECT_TRUE(C.bFastMode); EXPECT_TRUE(C.bOnboardingDismissed); EXPECT_TRUE(C.bCodexNoticeSeen); }, nullptr },
		{ R"({"fast_mode": {"on": true}})", [](const FOrvaneAIAgentConfig& C) { EXPECT_FALSE(C.bFastMode); },
			TEXT("settings.json holds a value of the wrong type under \"fast_mode\"; using its default") },
		{ R"({"plan_editor": "/usr/bin/kate"})", [](const FOrvaneAIAgentConfig& C) { EXPECT_EQ(C.PlanEditor, TEXT("/usr/bin/kate")); }, nullptr },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Json);
		WriteSettings(Case.Json);
		FOrvaneAIModule Fresh;
		UE::StandIn::FLogCapture Log;
		Fresh.LoadSettings();
		Case.Check(Fresh.GetConfig());
		if (Case.Warning) { EXPECT_TRUE(HasWarning(Log, Case.Warning)); }
		else { EXPECT_EQ(Log.CountIn(TEXT("LogOrvaneAI"), ELogVerbosity::Warning), 0); }
	}
}

TEST_F(FSettingsTest, EmptyPlanEditorInTheFileClearsTheField)
{
	WriteSettings(R"({"plan_editor": ""})");
	FOrvaneAIModule Fresh;
	FOrvaneAIAgentConfig Config = Fresh.GetConfig();
	Config.PlanEditor = TEXT("vim");
	Fresh.SetConfig(Config);
	Fresh.LoadSettings();
	EXPECT_EQ(Fresh.GetConfig().PlanEditor, TEXT(""));
}

TEST_F(FSettingsTest, SaveKeepsForeignKeysInPlaceAndAppendsMissingOnesInTableOrder)
{
	WriteSettings(R"({"eula_accepted_version": "3", "effort_level": "low", "window": {"x": 4}, "eula_accepted_at": "2026-01-02T03:04:05Z"})");
	Start();
	FOrvaneAIAgentConfig Config = Module->GetConfig();
	EXPECT_EQ(Config.EffortLevel, EEffortLevel::Low);
	Config.PlanEditor = TEXT("kate");
	Module->SetConfig(Config);
	UE::StandIn::FLogCapture Log;
	Module->SaveSettings();

	EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAI"), ELogVerbosity::Log, FString::Printf(TEXT("Saved settings to %s"), *SettingsPath())));
	const std::vector<std::string> Expected = { "eula_accepted_version", "effort_level", "window", "eula_accepted_at", "model", "thinking_mode",
		"thinking_budget_tokens", "fast_mode", "onboarding_dismissed", "codex_notice_seen", "plan_editor" };
	const std::string Text = ReadSettings();
	EXPECT_EQ(KeysInOrder(Text), Expected);
	const TSharedPtr<FJsonObject> Saved = ParseObject(Text);
	ASSERT_TRUE(Saved.IsValid());
	EXPECT_EQ(Saved->GetStringField(TEXT("eula_accepted_at")), TEXT("2026-01-02T03:04:05Z"));
	EXPECT_EQ(Saved->GetObjectField(TEXT("window"))->GetIntegerField(TEXT("x")), 4);
	EXPECT_EQ(Saved->GetStringField(TEXT("plan_editor")), TEXT("kate"));
	EXPECT_EQ(Saved->GetStringField(TEXT("effort_level")), TEXT("low"));
}

TEST_F(FSettingsTest, NewOrUnparsableFileGetsExactlyTheEightKeys)
{
	for (const bool bBrokenFile : { false, true })
	{
		SCOPED_TRACE(bBrokenFile ? "broken file" : "no file");
		if (bBrokenFile) { WriteSettings("not json at all"); }
		FOrvaneAIModule Fresh;
		Fresh.SaveSettings();
		EXPECT_EQ(KeysInOrder(ReadSettings()), SettingsKeys);
		EXPECT_EQ(ReadSettings().rfind("{\n\t\"model\": \"claude-sonnet-4-6\",\n\t\"thinking_mode\": \"adaptive\",\n\t\"thinking_budget_tokens\": 10000,", 0), 0u)
			<< "pretty-printed by the engine's writer:\n" << ReadSettings();
	}
}

TEST_F(FSettingsTest, SaveUsesAsciiOrUtf16ByContent)
{
	FOrvaneAIModule Fresh;
	Fresh.SaveSettings();
	EXPECT_EQ(ReadSettings().rfind("{", 0), 0u) << "plain 8-bit text when every character is ASCII";

	FOrvaneAIAgentConfig Config = Fresh.GetConfig();
	Config.PlanEditor = TEXT("/Applications/Éditeur.app");
	Fresh.SetConfig(Config);
	Fresh.SaveSettings();
	EXPECT_EQ(ReadSettings().rfind("\xFF\xFE", 0), 0u) << "UTF-16 with a byte-order mark otherwise";
	FOrvaneAIModule Reader;
	Reader.LoadSettings();
	EXPECT_EQ(Reader.GetConfig().PlanEditor, Config.PlanEditor);
}

TEST_F(FSettingsTest, SaveCreatesAPrivateConfigFolderAndReportsFailures)
{
	const mode_t Previous = ::umask(022);
	FOrvaneAIModule Fresh;
	Fresh.SaveSettings();
	::umask(Previous);
	EXPECT_EQ(ModeOf(ConfigDir()), 0700);

	// A file where the folder should be: nothing can be written.
	Environment.Set(TEXT("HOME"), FPaths::Combine(Home.Path(), TEXT(".orvane"), TEXT("settings.json")));
	UE::StandIn::FLogCapture Log;
	Fresh.SaveSettings();
	EXPECT_TRUE(Log.ContainsText(TEXT("Failed to save settings to ")));
}

TEST_F(FSettingsTest, ApiKeysAndCodexProxyFromTheEnvironment)
{
	Environment.Set(TEXT("ANTHROPIC_API_KEY"), TEXT(" sk-ant-with-spaces "));
	Environment.Set(TEXT("OPENAI_API_KEY"), TEXT("sk-openai"));
	Environment.Set(TEXT("MINIMAX_API_KEY"), TEXT("mm-key"));
	Environment.Set(TEXT("ORVANEAI_CODEX_PROXY_URL"), TEXT("http://127.0.0.1:9911"));
	UE::StandIn::FLogCapture Log;
	Start();
	const FOrvaneAIAgentConfig& Config = Module->GetConfig();
	EXPECT_EQ(Config.AnthropicApiKey, TEXT(" sk-ant-with-spaces ")) << "keys are never trimmed";
	EXPECT_EQ(Config.OpenAIApiKey, TEXT("sk-openai"));
	EXPECT_EQ(Config.MinimaxApiKey, TEXT("mm-key"));
	EXPECT_EQ(Config.CodexProxyUrl, TEXT("http://127.0.0.1:9911"));
	EXPECT_EQ(Config.CodexProxyKey, FOrvaneAIAgentConfig().CodexProxyKey) << "an unset variable keeps the default";
	EXPECT_FALSE(Log.ContainsText(TEXT("No API key found")));
}

TEST_F(FSettingsTest, SessionRetentionDaysDecideTheStartUpSweep)
{
	// Two sessions, 1000 and 7.5 days old: which of them go shows the days the sweep was given.
	struct FCase { const TCHAR* Value; const TCHAR* SweepLine; bool bWarning; };
	const FCase Cases[] = {
		{ nullptr, TEXT("Session sweep: deleted=1, kept=1, rechmodded=1 (retention=30d)"), false },
		{ TEXT("-5"), TEXT("Session sweep: deleted=0, kept=2, rechmodded=2 (retention=0d)"), false },
		{ TEXT("7.9"), TEXT("Session sweep: deleted=2, kept=0, rechmodded=0 (retention=7d)"), false },
		{ TEXT("week"), TEXT("Session sweep: deleted=1, kept=1, rechmodded=1 (retention=30d)"), true },
		{ TEXT("1.2.3"), TEXT("Session sweep: deleted=1, kept=1, rechmodded=1 (retention=30d)"), true },
	};
	const FString Ancient = FPaths::Combine(SessionsDir(), TEXT("ancient.jsonl"));
	const FString Recent = FPaths::Combine(SessionsDir(), TEXT("recent.jsonl"));
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Value ? Utf8(Case.Value) : "unset");
		if (Case.Value) { Environment.Set(TEXT("ORVANEAI_SESSION_RETENTION_DAYS"), Case.Value); }
		else { Environment.Unset(TEXT("ORVANEAI_SESSION_RETENTION_DAYS")); }
		for (const FString& Path : { Ancient, Recent })
		{
			WriteFileBytes(Utf8(Path), "{\"type\":\"user_message\",\"content\":\"hi\"}\n");
			::chmod(Utf8(Path).c_str(), 0644);
		}
		SetAgeInDays(Ancient, 1000.0);
		SetAgeInDays(Recent, 7.5);

		FOrvaneAIModule Fresh;
		UE::StandIn::FLogCapture Log;
		Fresh.StartupModule();
		Fresh.ShutdownModule();
		EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAI"), ELogVerbosity::Log, Case.SweepLine));
		EXPECT_EQ(Log.ContainsText(TEXT("ORVANEAI_SESSION_RETENTION_DAYS=")), Case.bWarning);
		if (Case.bWarning) { EXPECT_TRUE(HasWarning(Log, FString::Printf(TEXT("ORVANEAI_SESSION_RETENTION_DAYS=%s not numeric; using default 30"), Case.Value))); }
		if (FPaths::FileExists(Recent)) { EXPECT_EQ(ModeOf(Recent), 0600) << "a kept session is private again"; }
	}
}

TEST_F(FSettingsTest, EvaluationOverridesTable)
{
	struct FCase
	{
		std::vector<std::pair<const TCHAR*, const TCHAR*>> Variables;
		TFunction<void(const FOrvaneAIAgentConfig&)> Check;
		std::vector<const TCHAR*> Lines;
		std::vector<const TCHAR*> Warnings;
	};
	const FCase Cases[] = {
		{ { { TEXT("ORVANEAI_EVAL_MODEL"), TEXT(" opus ") } }, [](const FOrvaneAIAgentConfig& C) { EXPECT_EQ(C.Model, TEXT("claude-opus-4-8")); },
			{ TEXT("Eval model override: ORVANEAI_EVAL_MODEL=opus resolved to claude-opus-4-8"), TEXT("Orvane ready: model=claude-opus-4-8, thinking=adaptive") }, {} },
		{ { { TEXT("ORVANEAI_EVAL_MODEL"), TEXT("nonsense-model") } }, [](const FOrvaneAIAgentConfig& C) { EXPECT_EQ(C.Model, TEXT("claude-haiku-4-5-20251001")); },
			{}, { TEXT("Ignoring unknown ORVANEAI_EVAL_MODEL='nonsense-model'") } },
		{ { { TEXT("ORVANEAI_EVAL_THINKING"), TEXT("  OFF  ") } }, [](const FOrvaneAIAgentConfig& C) { EXPECT_EQ(C.ThinkingMode, EThinkingMode::Disabled); },
			{ TEXT("Eval thinking override: disabled") }, {} },
		{ { { TEXT("ORVANEAI_EVAL_THINKING"), TEXT("   ") }, { TEXT("ORVANEAI_EVAL_THINKING_MODE"), TEXT("budget") } },
			[](const FOrvaneAIAgentConfig& C) { EXPECT_EQ(C.ThinkingMode, EThinkingMode::Enabled); }, { TEXT("Eval thinking override: enabled") }, {} },
		{ { { TEXT("ORVANEAI_EVAL_THINKING_MODE"), TEXT("maybe") } }, [](const FOrvaneAIAgentConfig& C) { EXPECT_EQ(C.ThinkingMode, EThinkingMode::Adaptive); },
			{}, { TEXT("Ignoring unknown ORVANEAI_EVAL_THINKING='maybe' (expected disabled, enabled, or adaptive)") } },
		{ { { TEXT("ORVANEAI_EVAL_THINKING_BUDGET"), TEXT("32000tokens") } }, [](const FOrvaneAIAgentConfig& C) { EXPECT_EQ(C.ThinkingBudgetTokens, 32000); },
			{ TEXT("Eval thinking budget override: 32000"), TEXT("Settings: budget=32000, effort=high") }, {} },
		{ { { TEXT("ORVANEAI_EVAL_THINKING_BUDGET_TOKENS"), TEXT("0") } }, [](const FOrvaneAIAgentConfig& C) { EXPECT_EQ(C.ThinkingBudgetTokens, 4096); },
			{}, { TEXT("Ignoring invalid ORVANEAI_EVAL_THINKING_BUDGET_TOKENS='0'") } },
		{ { { TEXT("ORVANEAI_EVAL_EFFORT_LEVEL"), TEXT("MAX") } }, [](const FOrvaneAIAgentConfig& C) { EXPECT_EQ(C.EffortLevel, EEffortLevel::Max); },
			{ TEXT("Eval effort override: max") }, {} },
		{ { { TEXT("ORVANEAI_EVAL_EFFORT"), TEXT("extreme") } }, [](const FOrvaneAIAgentConfig& C) { EXPECT_EQ(C.EffortLevel, EEffortLevel::High); },
			{}, { TEXT("Ignoring unknown ORVANEAI_EVAL_EFFORT='extreme' (expected low, medium, high, xhigh, or max)") } },
		{ { { TEXT("ORVANEAI_EVAL_FAST_MODE"), TEXT(" Off ") } }, [](const FOrvaneAIAgentConfig& C) { EXPECT_FALSE(C.bFastMode); },
			{ TEXT("Eval fast mode override: false") }, {} },
		{ { { TEXT("ORVANEAI_EVAL_FAST_MODE"), TEXT("false") }, { TEXT("ORVANEAI_FAST_MODE"), TEXT("yes") } },
			[](const FOrvaneAIAgentConfig& C) { EXPECT_TRUE(C.bFastMode); },
			{ TEXT("Eval fast mode override: false"), TEXT("Fast mode force-enabled via ORVANEAI_FAST_MODE (2x token pricing)") }, {} },
		{ { { TEXT("ORVANEAI_FAST_MODE"), TEXT("no") } }, [](const FOrvaneAIAgentConfig& C) { EXPECT_TRUE(C.bFastMode) << "the file's value stays"; }, {}, {} },
		{ { { TEXT("ORVANEAI_EVAL_FAST_MODE"), TEXT("sometimes") } }, [](const FOrvaneAIAgentConfig& C) { EXPECT_TRUE(C.bFastMode); },
			{}, { TEXT("Ignoring invalid ORVANEAI_EVAL_FAST_MODE='sometimes' (expected true/false)") } },
	};
	// The file the overrides win over.
	WriteSettings(R"({"model": "haiku", "thinking_mode": "adaptive", "thinking_budget_tokens": 4096, "effort_level": "high", "fast_mode": true})");
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Utf8(Case.Variables[0].first) + "=" + Utf8(Case.Variables[0].second));
		for (const TCHAR* Name : ModuleVariables)
		{
			if (FString(Name).StartsWith(TEXT("ORVANEAI_EVAL_")) || FString(Name) == TEXT("ORVANEAI_FAST_MODE")) { Environment.Unset(Name); }
		}
		for (const auto& [Name, Value] : Case.Variables) { Environment.Set(Name, Value); }
		FOrvaneAIModule Fresh;
		UE::StandIn::FLogCapture Log;
		Fresh.StartupModule();
		Fresh.ShutdownModule();
		Case.Check(Fresh.GetConfig());
		for (const TCHAR* Line : Case.Lines) { EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAI"), ELogVerbosity::Log, Line)) << Utf8(Line); }
		for (const TCHAR* Warning : Case.Warnings) { EXPECT_TRUE(HasWarning(Log, Warning)) << Utf8(Warning); }
		EXPECT_TRUE(Log.ContainsText(TEXT("Orvane ready: model=")));
		EXPECT_TRUE(Log.ContainsText(TEXT("Settings: budget=")));
	}
}

TEST_F(FSettingsTest, OverridesNeverBecomeSavedSettings)
{
	WriteSettings(R"({"model": "claude-sonnet-4-6", "effort_level": "low"})");
	Environment.Set(TEXT("ORVANEAI_EVAL_MODEL"), TEXT("opus"));
	Environment.Set(TEXT("ORVANEAI_EVAL_EFFORT"), TEXT("max"));
	Environment.Set(TEXT("ORVANEAI_EVAL_THINKING_BUDGET"), TEXT("20000"));
	Environment.Set(TEXT("ORVANEAI_FAST_MODE"), TEXT("1"));
	Start();
	ASSERT_EQ(Module->GetConfig().Model, TEXT("claude-opus-4-8"));

	// The user changes one setting in the panel; the overridden ones go to disk as the file had them.
	FOrvaneAIAgentConfig Config = Module->GetConfig();
	Config.bOnboardingDismissed = true;
	Module->SetConfig(Config);
	Module->SaveSettings();
	TSharedPtr<FJsonObject> Saved = ParseObject(ReadSettings());
	ASSERT_TRUE(Saved.IsValid());
	EXPECT_EQ(Saved->GetStringField(TEXT("model")), TEXT("claude-sonnet-4-6"));
	EXPECT_EQ(Saved->GetStringField(TEXT("effort_level")), TEXT("low"));
	EXPECT_EQ(Saved->GetIntegerField(TEXT("thinking_budget_tokens")), 10000) << "absent from the file: the value from before the override";
	EXPECT_FALSE(Saved->GetBoolField(TEXT("fast_mode")));
	EXPECT_TRUE(Saved->GetBoolField(TEXT("onboarding_dismissed")));
	EXPECT_EQ(Module->GetConfig().Model, TEXT("claude-opus-4-8")) << "the run keeps its override in memory";

	// A field the user chose after the override is the user's again.
	Config.Model = TEXT("claude-haiku-4-5-20251001");
	Module->SetConfig(Config);
	Module->SaveSettings();
	Saved = ParseObject(ReadSettings());
	EXPECT_EQ(Saved->GetStringField(TEXT("model")), TEXT("claude-haiku-4-5-20251001"));
	EXPECT_EQ(Saved->GetStringField(TEXT("effort_level")), TEXT("low"));
}

TEST_F(FSettingsTest, PickingTheOverriddenValueIsStillSavedAsTheUsersSetting)
{
	WriteSettings(R"({"model": "claude-sonnet-4-6", "effort_level": "low"})");
	Environment.Set(TEXT("ORVANEAI_EVAL_MODEL"), TEXT("opus"));
	Environment.Set(TEXT("ORVANEAI_EVAL_EFFORT"), TEXT("max"));
	Start();

	// The user picks exactly the model the override set: that pick is theirs and reaches the file.
	FOrvaneAIAgentConfig Config = Module->GetConfig();
	Config.Model = TEXT("claude-opus-4-8");
	Module->ApplyUserSetting(TEXT("model"), Config);
	TSharedPtr<FJsonObject> Saved = ParseObject(ReadSettings());
	ASSERT_TRUE(Saved.IsValid());
	EXPECT_EQ(Saved->GetStringField(TEXT("model")), TEXT("claude-opus-4-8"));
	EXPECT_EQ(Saved->GetStringField(TEXT("effort_level")), TEXT("low")) << "a setting the user did not pick keeps the file's value";

	// Later saves keep the pick.
	Config.bOnboardingDismissed = true;
	Module->ApplyUserSetting(TEXT("onboarding_dismissed"), Config);
	Saved = ParseObject(ReadSettings());
	EXPECT_EQ(Saved->GetStringField(TEXT("model")), TEXT("claude-opus-4-8"));
}

TEST_F(FSettingsTest, AWriteThatFailsOnAFullDiskLeavesEveryRewrittenFileAsItWas)
{
	// Each writer changes a file that already holds something; with the disk full the write fails and the file keeps
	// its old bytes, with nothing left beside it.
	const FString SessionId = FOrvaneAISessionStorage::CreateSessionId();
	FOrvaneAISessionInfo Meta;
	Meta.SessionId = SessionId;
	Meta.Title = TEXT("First");
	struct FCase
	{
		const char* Name;
		TFunction<FString()> Path;
		TFunction<bool()> Write;
	};
	const FCase Cases[] = {
		{ "settings.json", [this] { return SettingsPath(); },
			[this] { FOrvaneAIAgentConfig Config = Module->GetConfig(); Config.PlanEditor += TEXT("x"); Module->SetConfig(Config); Module->SaveSettings(); return FPaths::FileExists(SettingsPath()); } },
		{ "licence agreement in settings.json", [this] { return SettingsPath(); }, [this] { return OrvaneAIEulaInternal::AcceptAt(SettingsPath()); } },
		{ "key store", [] { return OrvaneAIKeyStore::GetAnthropicKeyPath(); }, [] { return OrvaneAIKeyStore::SaveAnthropicKey(TEXT("sk-ant-") + FGuid::NewGuid().ToString()); } },
		{ "session metadata", [SessionId] { return FOrvaneAISessionStorage::GetSessionFilePath(SessionId); }, [SessionId, &Meta] { return FOrvaneAISessionStorage::ReAppendMetadata(SessionId, Meta); } },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		ASSERT_TRUE(Case.Write());
		const std::string Before = ReadFileBytes(Utf8(Case.Path()));
		ASSERT_FALSE(Before.empty());
		{
			UE::StandIn::Test::FScopedFullDisk FullDisk;
			Case.Write();
		}
		EXPECT_EQ(ReadFileBytes(Utf8(Case.Path())), Before);
		std::vector<std::string> Left;
		for (const auto& Entry : std::filesystem::directory_iterator(Utf8(FPaths::GetPath(Case.Path()))))
		{
			if (Entry.path().filename().string().find(".tmp") != std::string::npos) { Left.push_back(Entry.path().filename().string()); }
		}
		EXPECT_TRUE(Left.empty()) << Left.front();
	}
	// A settings save that could not be written says so.
	UE::StandIn::FLogCapture Log;
	{
		UE::StandIn::Test::FScopedFullDisk FullDisk;
		Module->SaveSettings();
	}
	EXPECT_TRUE(HasWarning(Log, FString::Printf(TEXT("Failed to save settings to %s: %s"), *SettingsPath(), UTF8_TO_TCHAR(std::strerror(EFBIG)))));
}
