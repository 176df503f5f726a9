// The configuration record at start-up: API keys from the environment or the encrypted key store (moving an old
// plaintext key file into the store), Codex proxy values, "settings.json" in the user configuration folder and
// the evaluation overrides that scripted runs set in the environment; also the start-up sweep of old sessions.
#include "Module/OrvaneAIModule.h"

#include "Dom/JsonObject.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformMisc.h"
#include "Misc/Paths.h"
#include "Persistence/OrvaneAIKeyStore.h"
#include "Common/OrvaneAIPrivateFiles.h"
#include "Persistence/OrvaneAISessionStorage.h"
#include "Module/OrvaneAISettingsFile.h"

namespace
{
	constexpr int32 DefaultSessionRetentionDays = 30;

	FString ReadEnvironment(const TCHAR* Name)
	{
		return FPlatformMisc::GetEnvironmentVariable(Name);
	}

	/** The trimmed value of Primary, or of Fallback when Primary is blank. */
	FString ReadTrimmedEnvironment(const TCHAR* Primary, const TCHAR* Fallback = nullptr)
	{
		FString Value = ReadEnvironment(Primary).TrimStartAndEnd();
		if (Value.IsEmpty() && Fallback) { Value = ReadEnvironment(Fallback).TrimStartAndEnd(); }
		return Value;
	}

	/** "1/true/yes/on" and "0/false/no/off" in any case after trimming; anything else has no value. */
	TOptional<bool> ParseBoolString(const FString& Text)
	{
		const FString Word = Text.TrimStartAndEnd();
		for (const TCHAR* True : { TEXT("1"), TEXT("true"), TEXT("yes"), TEXT("on") })
		{
			if (Word.Equals(True, ESearchCase::IgnoreCase)) { return true; }
		}
		for (const TCHAR* False : { TEXT("0"), TEXT("false"), TEXT("no"), TEXT("off") })
		{
			if (Word.Equals(False, ESearchCase::IgnoreCase)) { return false; }
		}
		return TOptional<bool>();
	}

	/** The thinking words of the evaluation override; unlike the settings file, an unknown word is refused. */
	TOptional<EThinkingMode> ParseEvaluationThinking(const FString& Text)
	{
		const FString Word = Text.ToLower();
		if (Word == TEXT("disabled") || Word == TEXT("off") || Word == TEXT("none")) { return EThinkingMode::Disabled; }
		if (Word == TEXT("enabled") || Word == TEXT("budget")) { return EThinkingMode::Enabled; }
		if (Word == TEXT("adaptive")) { return EThinkingMode::Adaptive; }
		return TOptional<EThinkingMode>();
	}

	/** Days of the session sweep: a numeric value's integer part, never negative; 30 when unset or not numeric. */
	int32 ReadSessionRetentionDays()
	{
		const FString Value = ReadEnvironment(TEXT("ORVANEAI_SESSION_RETENTION_DAYS"));
		if (Value.IsEmpty()) { return DefaultSessionRetentionDays; }
		if (!Value.IsNumeric())
		{
			UE_LOG(LogOrvaneAI, Warning, TEXT("ORVANEAI_SESSION_RETENTION_DAYS=%s not numeric; using default 30"), *Value);
			return DefaultSessionRetentionDays;
		}
		return FMath::Max(0, FCString::Atoi(*Value));
	}

	/** Where a provider's key comes from at start-up: its environment variable, else the key store. */
	struct FProviderKeySource
	{
		const TCHAR* Variable;
		bool (*HasStoredKey)();
		bool (*LoadStoredKey)(FString&);
		/** Said when the environment hides a stored key, so a user who signed in sees why it is not used. */
		const TCHAR* ShadowWarning;
	};

	const FProviderKeySource AnthropicKeySource = { TEXT("ANTHROPIC_API_KEY"), &OrvaneAIKeyStore::HasAnthropicKey, &OrvaneAIKeyStore::LoadAnthropicKey,
		TEXT("ANTHROPIC_API_KEY env var is set; ignoring stored Anthropic key. Unset the env var to use the key from /login.") };
	const FProviderKeySource OpenAIKeySource = { TEXT("OPENAI_API_KEY"), &OrvaneAIKeyStore::HasOpenAIKey, &OrvaneAIKeyStore::LoadOpenAIKey,
		TEXT("OPENAI_API_KEY env var is set; ignoring stored OpenAI key. Unset the env var to use the key from /login.") };
	const FProviderKeySource MinimaxKeySource = { TEXT("MINIMAX_API_KEY"), &OrvaneAIKeyStore::HasMinimaxKey, &OrvaneAIKeyStore::LoadMinimaxKey,
		TEXT("MINIMAX_API_KEY env var is set; ignoring stored MiniMax key. Unset the env var to use the key from /login.") };

	/** The environment's key when set (it wins over the store), else the stored key, else empty. */
	void LoadProviderKey(const FProviderKeySource& Source, FString& OutKey)
	{
		// Keys are taken as they are, never trimmed: a key with a stray space fails loudly at the provider.
		OutKey = ReadEnvironment(Source.Variable);
		if (OutKey.IsEmpty())
		{
			Source.LoadStoredKey(OutKey);
		}
		else if (Source.HasStoredKey())
		{
			UE_LOG(LogOrvaneAI, Warning, TEXT("%s"), Source.ShadowWarning);
		}
	}

	void DeleteLegacyKeyFile(const FString& Path)
	{
		IFileManager& FileManager = IFileManager::Get();
		if (FileManager.FileExists(*Path) && !FileManager.Delete(*Path, false, true, true))
		{
			// The key is safe in the store by now; a plaintext copy left behind is worth the user's attention.
			UE_LOG(LogOrvaneAI, Warning, TEXT("Failed to delete old plaintext key file %s"), *Path);
		}
	}

	/**
	 * Older versions kept the Anthropic key as plain text in "credentials". The first of the two files that
	 * can be read decides (an empty one ends the search). Both files go only once the store holds the key, so
	 * a key the store refuses is never lost.
	 */
	bool MoveLegacyPlaintextKey(FString& OutKey)
	{
		const FString Candidates[] = {
			FPaths::Combine(FOrvaneAIModule::GetConfigDir(), TEXT("credentials")),
			FPaths::Combine(FOrvaneAIModule::GetHomeDir(), TEXT(".orvaneai"), TEXT("credentials")),
		};
		FString Text;
		if (!OrvaneAIPrivateFiles::LoadRegularFileToString(Text, Candidates[0]) && !OrvaneAIPrivateFiles::LoadRegularFileToString(Text, Candidates[1])) { return false; }
		Text.TrimStartAndEndInline();
		if (Text.IsEmpty() || !OrvaneAIKeyStore::SaveAnthropicKey(Text)) { return false; }
		for (const FString& Path : Candidates) { DeleteLegacyKeyFile(Path); }
		OutKey = MoveTemp(Text);
		return true;
	}

	/** The settings keys with the JSON type each is written as, in the file's table order. */
	struct FSettingsKey
	{
		const TCHAR* Name;
		EJson Type;
	};
	const FSettingsKey SettingsKeys[] = {
		{ TEXT("model"), EJson::String }, { TEXT("thinking_mode"), EJson::String }, { TEXT("thinking_budget_tokens"), EJson::Number },
		{ TEXT("effort_level"), EJson::String }, { TEXT("fast_mode"), EJson::Boolean }, { TEXT("onboarding_dismissed"), EJson::Boolean },
		{ TEXT("codex_notice_seen"), EJson::Boolean }, { TEXT("plan_editor"), EJson::String },
	};
}

FString FOrvaneAIModule::GetSettingsPath()
{
	return FPaths::Combine(GetConfigDir(), TEXT("settings.json"));
}

bool FOrvaneAIModule::EnsureConfigDir()
{
	// Owner-only from the start: it holds the server token and the key files.
	return OrvaneAIPrivateFiles::MakePrivateDirectory(GetConfigDir());
}

// ---------------------------------------------------------------------------------------------------------
// Start-up steps

void FOrvaneAIModule::RunSessionRetentionSweep()
{
	const int32 RetentionDays = ReadSessionRetentionDays();
	const FOrvaneAISessionStorage::FSweepResult Result = FOrvaneAISessionStorage::SweepExpiredSessions(FOrvaneAISessionStorage::GetSessionsDirectory(), RetentionDays);
	UE_LOG(LogOrvaneAI, Log, TEXT("Session sweep: deleted=%d, kept=%d, rechmodded=%d (retention=%dd)"), Result.Deleted, Result.Kept, Result.Rechmodded, RetentionDays);
}

void FOrvaneAIModule::LoadAnthropicApiKey()
{
	LoadProviderKey(AnthropicKeySource, Config.AnthropicApiKey);
	if (Config.AnthropicApiKey.IsEmpty() && MoveLegacyPlaintextKey(Config.AnthropicApiKey))
	{
		UE_LOG(LogOrvaneAI, Log, TEXT("Migrated plaintext API key to encrypted keystore"));
	}
	if (Config.AnthropicApiKey.IsEmpty())
	{
		UE_LOG(LogOrvaneAI, Warning, TEXT("No API key found (checked ANTHROPIC_API_KEY env var and encrypted keystore)"));
	}
}

void FOrvaneAIModule::LoadOpenAIApiKey()
{
	LoadProviderKey(OpenAIKeySource, Config.OpenAIApiKey);
}

void FOrvaneAIModule::LoadCodexProxySettings()
{
	const FString Url = ReadEnvironment(TEXT("ORVANEAI_CODEX_PROXY_URL"));
	if (!Url.IsEmpty()) { Config.CodexProxyUrl = Url; }
	const FString Key = ReadEnvironment(TEXT("ORVANEAI_CODEX_PROXY_KEY"));
	if (!Key.IsEmpty()) { Config.CodexProxyKey = Key; }
}

void FOrvaneAIModule::LoadMinimaxApiKey()
{
	LoadProviderKey(MinimaxKeySource, Config.MinimaxApiKey);
}

// ---------------------------------------------------------------------------------------------------------
// settings.json

void FOrvaneAIModule::LoadSettings()
{
	const FString Path = GetSettingsPath();
	const OrvaneAISettingsFile::FContent Content = OrvaneAISettingsFile::Read(Path);
	if (!Content.Problem.IsEmpty())
	{
		// Kept as it is: the user may mend it, and the next write sets it aside before it replaces it.
		UE_LOG(LogOrvaneAI, Warning, TEXT("Could not read settings.json: %s %s; using the default settings until it is mended or set aside"), *Path, *Content.Problem);
		return;
	}
	const TSharedRef<FJsonObject>& Settings = Content.Object;
	for (const FSettingsKey& Key : SettingsKeys)
	{
		if (OrvaneAISettingsFile::HoldsWrongType(*Settings, Key.Name, Key.Type))
		{
			UE_LOG(LogOrvaneAI, Warning, TEXT("settings.json holds a value of the wrong type under \"%s\"; using its default"), Key.Name);
		}
	}

	FString Text;
	if (Settings->TryGetStringField(TEXT("model"), Text) && !Text.IsEmpty())
	{
		const FString Resolved = FOrvaneAIAgent::ResolveModelAlias(Text);
		if (Resolved.IsEmpty()) { UE_LOG(LogOrvaneAI, Warning, TEXT("Unknown model '%s' in settings.json, using default"), *Text); }
		else { Config.Model = Resolved; }
	}
	if (Settings->TryGetStringField(TEXT("thinking_mode"), Text) && !Text.IsEmpty())
	{
		Config.ThinkingMode = FOrvaneAIAgent::StringToThinkingMode(Text);
	}
	int32 Budget = 0;
	if (Settings->TryGetNumberField(TEXT("thinking_budget_tokens"), Budget) && Budget >= 1)
	{
		Config.ThinkingBudgetTokens = Budget;
	}
	if (Settings->TryGetStringField(TEXT("effort_level"), Text) && !Text.IsEmpty())
	{
		if (const TOptional<EEffortLevel> Level = FOrvaneAIAgent::StringToEffortLevel(Text)) { Config.EffortLevel = *Level; }
	}
	Settings->TryGetBoolField(TEXT("fast_mode"), Config.bFastMode);
	Settings->TryGetBoolField(TEXT("onboarding_dismissed"), Config.bOnboardingDismissed);
	Settings->TryGetBoolField(TEXT("codex_notice_seen"), Config.bCodexNoticeSeen);
	Settings->TryGetStringField(TEXT("plan_editor"), Config.PlanEditor);
}

bool FOrvaneAIModule::SaveSettings(FString* OutError)
{
	const FString Path = GetSettingsPath();
	const OrvaneAISettingsFile::FWriteResult Result = OrvaneAISettingsFile::Write(Path, [this](FJsonObject& Settings) { WriteSettingsKeys(Settings); });
	if (!Result.bWritten)
	{
		UE_LOG(LogOrvaneAI, Warning, TEXT("Failed to save settings to %s: %s"), *Path, *Result.Error);
		if (OutError) { *OutError = Result.Error; }
		return false;
	}
	UE_LOG(LogOrvaneAI, Log, TEXT("Saved settings to %s"), *Path);
	return true;
}

bool FOrvaneAIModule::ApplyUserSetting(const FString& SettingsKey, const FOrvaneAIAgentConfig& NewConfig, FString* OutError)
{
	const FOrvaneAIAgentConfig OldConfig = Config;
	const FEnvironmentOverrides OldOverrides = EnvironmentOverrides;
	// A pick that equals the override's value is still a pick: forgetting the override makes it the user's.
	FEnvironmentOverrides& Env = EnvironmentOverrides;
	if (SettingsKey == TEXT("model")) { Env.Model.Reset(); }
	else if (SettingsKey == TEXT("thinking_mode")) { Env.ThinkingMode.Reset(); }
	else if (SettingsKey == TEXT("thinking_budget_tokens")) { Env.ThinkingBudgetTokens.Reset(); }
	else if (SettingsKey == TEXT("effort_level")) { Env.EffortLevel.Reset(); }
	else if (SettingsKey == TEXT("fast_mode")) { Env.bFastMode.Reset(); }
	Config = NewConfig;
	if (SaveSettings(OutError)) { return true; }
	// A setting that would be gone after a restart is not shown as set.
	Config = OldConfig;
	EnvironmentOverrides = OldOverrides;
	return false;
}

/**
 * Sets the eight keys in their table order (keys already in the file keep their places). A field that still
 * holds the value an environment override gave it is the run's, not the user's: the file keeps its own value
 * for it, or, when it has none, gets the value from before the override.
 */
void FOrvaneAIModule::WriteSettingsKeys(FJsonObject& Settings) const
{
	const FEnvironmentOverrides& Env = EnvironmentOverrides;
	const FOrvaneAIAgentConfig& Before = ConfigBeforeOverrides;
	auto FromEnvironment = [&Settings](const TCHAR* Key, bool bOverridden) { return bOverridden && Settings.HasField(Key); };

	const bool bModelFromEnv = Env.Model.IsSet() && Config.Model == *Env.Model;
	if (!FromEnvironment(TEXT("model"), bModelFromEnv)) { Settings.SetStringField(TEXT("model"), bModelFromEnv ? Before.Model : Config.Model); }

	const bool bThinkingFromEnv = Env.ThinkingMode.IsSet() && Config.ThinkingMode == *Env.ThinkingMode;
	if (!FromEnvironment(TEXT("thinking_mode"), bThinkingFromEnv))
	{
		Settings.SetStringField(TEXT("thinking_mode"), FOrvaneAIAgent::ThinkingModeToString(bThinkingFromEnv ? Before.ThinkingMode : Config.ThinkingMode));
	}

	const bool bBudgetFromEnv = Env.ThinkingBudgetTokens.IsSet() && Config.ThinkingBudgetTokens == *Env.ThinkingBudgetTokens;
	if (!FromEnvironment(TEXT("thinking_budget_tokens"), bBudgetFromEnv))
	{
		Settings.SetNumberField(TEXT("thinking_budget_tokens"), bBudgetFromEnv ? Before.ThinkingBudgetTokens : Config.ThinkingBudgetTokens);
	}

	const bool bEffortFromEnv = Env.EffortLevel.IsSet() && Config.EffortLevel == *Env.EffortLevel;
	if (!FromEnvironment(TEXT("effort_level"), bEffortFromEnv))
	{
		Settings.SetStringField(TEXT("effort_level"), FOrvaneAIAgent::EffortLevelToString(bEffortFromEnv ? Before.EffortLevel : Config.EffortLevel));
	}

	const bool bFastFromEnv = Env.bFastMode.IsSet() && Config.bFastMode == *Env.bFastMode;
	if (!FromEnvironment(TEXT("fast_mode"), bFastFromEnv)) { Settings.SetBoolField(TEXT("fast_mode"), bFastFromEnv ? Before.bFastMode : Config.bFastMode); }

	Settings.SetBoolField(TEXT("onboarding_dismissed"), Config.bOnboardingDismissed);
	Settings.SetBoolField(TEXT("codex_notice_seen"), Config.bCodexNoticeSeen);
	Settings.SetStringField(TEXT("plan_editor"), Config.PlanEditor);
}

// ---------------------------------------------------------------------------------------------------------
// Evaluation overrides

void FOrvaneAIModule::ApplyEvaluationOverrides()
{
	ConfigBeforeOverrides = Config;
	EnvironmentOverrides = FEnvironmentOverrides();
	FEnvironmentOverrides& Env = EnvironmentOverrides;

	if (const FString Value = ReadTrimmedEnvironment(TEXT("ORVANEAI_EVAL_MODEL")); !Value.IsEmpty())
	{
		const FString Resolved = FOrvaneAIAgent::ResolveModelAlias(Value);
		if (Resolved.IsEmpty()) { UE_LOG(LogOrvaneAI, Warning, TEXT("Ignoring unknown ORVANEAI_EVAL_MODEL='%s'"), *Value); }
		else
		{
			Config.Model = Resolved;
			Env.Model = Resolved;
			UE_LOG(LogOrvaneAI, Log, TEXT("Eval model override: ORVANEAI_EVAL_MODEL=%s resolved to %s"), *Value, *Resolved);
		}
	}

	if (const FString Value = ReadTrimmedEnvironment(TEXT("ORVANEAI_EVAL_THINKING"), TEXT("ORVANEAI_EVAL_THINKING_MODE")); !Value.IsEmpty())
	{
		if (const TOptional<EThinkingMode> Mode = ParseEvaluationThinking(Value))
		{
			Config.ThinkingMode = *Mode;
			Env.ThinkingMode = *Mode;
			UE_LOG(LogOrvaneAI, Log, TEXT("Eval thinking override: %s"), *FOrvaneAIAgent::ThinkingModeToString(*Mode));
		}
		else
		{
			UE_LOG(LogOrvaneAI, Warning, TEXT("Ignoring unknown ORVANEAI_EVAL_THINKING='%s' (expected disabled, enabled, or adaptive)"), *Value);
		}
	}

	if (const FString Value = ReadTrimmedEnvironment(TEXT("ORVANEAI_EVAL_THINKING_BUDGET_TOKENS"), TEXT("ORVANEAI_EVAL_THINKING_BUDGET")); !Value.IsEmpty())
	{
		const int32 Budget = FCString::Atoi(*Value);
		if (Budget >= 1)
		{
			Config.ThinkingBudgetTokens = Budget;
			Env.ThinkingBudgetTokens = Budget;
			UE_LOG(LogOrvaneAI, Log, TEXT("Eval thinking budget override: %d"), Budget);
		}
		else
		{
			UE_LOG(LogOrvaneAI, Warning, TEXT("Ignoring invalid ORVANEAI_EVAL_THINKING_BUDGET_TOKENS='%s'"), *Value);
		}
	}

	if (const FString Value = ReadTrimmedEnvironment(TEXT("ORVANEAI_EVAL_EFFORT"), TEXT("ORVANEAI_EVAL_EFFORT_LEVEL")); !Value.IsEmpty())
	{
		if (const TOptional<EEffortLevel> Level = FOrvaneAIAgent::StringToEffortLevel(Value))
		{
			Config.EffortLevel = *Level;
			Env.EffortLevel = *Level;
			UE_LOG(LogOrvaneAI, Log, TEXT("Eval effort override: %s"), *FOrvaneAIAgent::EffortLevelToString(*Level));
		}
		else
		{
			UE_LOG(LogOrvaneAI, Warning, TEXT("Ignoring unknown ORVANEAI_EVAL_EFFORT='%s' (expected low, medium, high, xhigh, or max)"), *Value);
		}
	}

	if (const FString Value = ReadTrimmedEnvironment(TEXT("ORVANEAI_EVAL_FAST_MODE")); !Value.IsEmpty())
	{
		if (const TOptional<bool> bFast = ParseBoolString(Value))
		{
			Config.bFastMode = *bFast;
			Env.bFastMode = *bFast;
			UE_LOG(LogOrvaneAI, Log, TEXT("Eval fast mode override: %s"), *bFast ? TEXT("true") : TEXT("false"));
		}
		else
		{
			UE_LOG(LogOrvaneAI, Warning, TEXT("Ignoring invalid ORVANEAI_EVAL_FAST_MODE='%s' (expected true/false)"), *Value);
		}
	}

	// Forcing fast mode on wins over everything else; off or unreadable values say nothing.
	if (ParseBoolString(ReadTrimmedEnvironment(TEXT("ORVANEAI_FAST_MODE"))).Get(false))
	{
		Config.bFastMode = true;
		Env.bFastMode = true;
		UE_LOG(LogOrvaneAI, Log, TEXT("Fast mode force-enabled via ORVANEAI_FAST_MODE (2x token pricing)"));
	}

	UE_LOG(LogOrvaneAI, Log, TEXT("Orvane ready: model=%s, thinking=%s"), *Config.Model, *FOrvaneAIAgent::ThinkingModeToString(Config.ThinkingMode));
	UE_LOG(LogOrvaneAI, Log, TEXT("Settings: budget=%d, effort=%s"), Config.ThinkingBudgetTokens, *FOrvaneAIAgent::EffortLevelToString(Config.EffortLevel));
}
