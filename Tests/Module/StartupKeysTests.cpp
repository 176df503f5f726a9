// API keys at start-up: the environment over the encrypted key store, and the move of an old plaintext key
// file into the store, which deletes the old files only once the store holds the key.
#include "ModuleTestSupport.h"

#include "Persistence/OrvaneAIKeyStore.h"

#include <optional>

using namespace ModuleTest;

namespace
{
	using FStartupKeysTest = FModuleFixture;

	// One loop body can serve each provider because a row ties its variable to the store's save
	// function, the warning and a pointer to the config member, which is read as
	// GetConfig().*Field.
	struct FProvider
	{
		const TCHAR* Variable;
		bool (*Save)(const FString&);
		FString FOrvaneAIAgentConfig::*Field;
		const TCHAR* ShadowWarning;
	};

	// The row order matters: KeyStepsRunBetweenTheSweepAndTheSettings indexes these rows and
	// expects their warnings in the log in the same order.
	const FProvider Providers[] = {
		{ TEXT("ANTHROPIC_API_KEY"), &OrvaneAIKeyStore::SaveAnthropicKey, &FOrvaneAIAgentConfig::AnthropicApiKey,
			TEXT("ANTHROPIC_API_KEY env var is set; ignoring stored Anthropic key. Unset the env var to use the key from /login.") },
		{ TEXT("OPENAI_API_KEY"), &OrvaneAIKeyStore::SaveOpenAIKey, &FOrvaneAIAgentConfig::OpenAIApiKey,
			TEXT("OPENAI_API_KEY env var is set; ignoring stored OpenAI key. Unset the env var to use the key from /login.") },
		{ TEXT("MINIMAX_API_KEY"), &OrvaneAIKeyStore::SaveMinimaxKey, &FOrvaneAIAgentConfig::MinimaxApiKey,
			TEXT("MINIMAX_API_KEY env var is set; ignoring stored MiniMax key. Unset the env var to use the key from /login.") },
	};

	/** A failure naming the first captured line that shows any of the secrets. */
	::testing::AssertionResult NoLineShows(const UE::StandIn::FLogCapture& Log, const std::vector<FString>& Secrets)
	{
		for (const UE::StandIn::FCapturedLogLine& Line : Log.GetLines())
		{
			for (const FString& Secret : Secrets)
			{
				// The match is on a substring, so a caller may pass a shared prefix to cover
				// several keys at once. An empty secret is skipped, since it holds no text to look
				// for.
				if (!Secret.IsEmpty() && Line.Text.Contains(Secret, ESearchCase::CaseSensitive)) { return ::testing::AssertionFailure() << "a log line shows a key: " << Utf8(Line.Text); }
			}
		}
		return ::testing::AssertionSuccess();
	}
}

TEST_F(FStartupKeysTest, EnvironmentWinsOverTheStoreWithAWarningElseTheStoredKeyIsUsed)
{
	for (const FProvider& Provider : Providers)
	{
		SCOPED_TRACE(Utf8(Provider.Variable));
		ASSERT_TRUE(Provider.Save(TEXT("stored-secret-1")));
		// The environment pass runs first on purpose. The key saved above is not saved again, so
		// the second pass also shows that starting with the variable set did not overwrite the
		// stored key.
		for (const bool bFromEnvironment : { true, false })
		{
			if (bFromEnvironment) { Environment.Set(Provider.Variable, TEXT("env-secret-2")); }
			else { Environment.Unset(Provider.Variable); }
			// A local module is used instead of the fixture's, so each pass begins with an empty
			// configuration and nothing is left over from the pass before.
			FOrvaneAIModule Fresh;
			UE::StandIn::FLogCapture Log;
			Fresh.StartupModule();
			Fresh.ShutdownModule();
			// The configuration is read after ShutdownModule, so shutting down must leave the
			// loaded keys in place.
			EXPECT_EQ(Fresh.GetConfig().*Provider.Field, bFromEnvironment ? TEXT("env-secret-2") : TEXT("stored-secret-1"));
			// Comparing with bFromEnvironment checks both ways: the warning must appear when the
			// variable is set and must be absent when the stored key is used.
			EXPECT_EQ(Log.Contains(TEXT("LogOrvaneAI"), ELogVerbosity::Warning, Provider.ShadowWarning), bFromEnvironment);
			EXPECT_TRUE(NoLineShows(Log, { TEXT("stored-secret-1"), TEXT("env-secret-2") }));
		}
		Environment.Unset(Provider.Variable);
	}
}

TEST_F(FStartupKeysTest, WithoutAnyKeyOnlyTheAnthropicKeyIsMissedAloud)
{
	UE::StandIn::FLogCapture Log;
	Start();
	EXPECT_TRUE(Module->GetConfig().OpenAIApiKey.IsEmpty());
	EXPECT_TRUE(Module->GetConfig().MinimaxApiKey.IsEmpty());
	EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAI"), ELogVerbosity::Warning, TEXT("No API key found (checked ANTHROPIC_API_KEY env var and encrypted keystore)")));
	// The three shadow warnings share this text, so one check rules them all out.
	EXPECT_FALSE(Log.ContainsText(TEXT("ignoring stored")));
}

TEST_F(FStartupKeysTest, OldPlaintextKeyFileTable)
{
	struct FCase
	{
		const char* Name;
		// Null means the variable is unset for the row.
		const TCHAR* EnvironmentKey;
		// Null means nothing is saved to the store before start-up.
		const TCHAR* StoredKey;
		// No value means that the file does not exist, which is a different case from a file
		// holding only white space.
		std::optional<std::string> ConfigFolderFile; // "credentials" in ~/.orvane
		std::optional<std::string> LegacyFolderFile; // "credentials" in ~/.orvaneai
		bool bReadOnlyLegacyFile;
		bool bStoreCannotWrite;
		// An empty text means that start-up ends without a key, and then the "No API key found"
		// warning is expected too.
		const TCHAR* ExpectedKey;
		bool bMoved; // the store now holds ExpectedKey and both old files are gone
	};
	// One byte over the limit is the shortest key the store must refuse; each 'k' is a single byte
	// in UTF-8.
	const std::string LongKey(OrvaneAIKeyStore::MaxKeyBytes + 1, 'k');
	// In the third row "  sk-old-c \n\n" is trimmed to "sk-old-c" and stored, and the legacy file
	// goes as well although its "sk-other" was not used. In the fifth row " \n" trims to nothing,
	// yet the search does not go on to "sk-old-e", so no key is found and both files stay.
	const FCase Cases[] = {
		{ "environment key: old file left alone", TEXT("sk-env-key"), nullptr, "sk-old-a", std::nullopt, false, false, TEXT("sk-env-key"), false },
		{ "stored key: old file left alone", nullptr, TEXT("sk-stored-key"), "sk-old-b", std::nullopt, false, false, TEXT("sk-stored-key"), false },
		{ "config folder file, trimmed, both files go", nullptr, nullptr, "  sk-old-c \n\n", "sk-other", false, false, TEXT("sk-old-c"), true },
		{ "legacy folder file, read-only", nullptr, nullptr, std::nullopt, "\tsk-old-d\r\n", true, false, TEXT("sk-old-d"), true },
		{ "empty first file ends the search", nullptr, nullptr, " \n", "sk-old-e", false, false, TEXT(""), false },
		{ "store refuses an over-long key", nullptr, nullptr, LongKey, std::nullopt, false, false, TEXT(""), false },
		{ "store cannot write", nullptr, nullptr, "sk-old-f", "sk-old-g", false, true, TEXT(""), false },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// A new home for each row keeps the files and stored key of one row out of the next. It is
		// declared before the module, so it outlives it.
		const UE::StandIn::Test::FTempDir CaseHome;
		Environment.Set(TEXT("HOME"), CaseHome.Path());
		if (Case.EnvironmentKey) { Environment.Set(TEXT("ANTHROPIC_API_KEY"), Case.EnvironmentKey); }
		else { Environment.Unset(TEXT("ANTHROPIC_API_KEY")); }

		const FString ConfigFolder = FPaths::Combine(CaseHome.Path(), TEXT(".orvane"));
		const FString ConfigFolderFile = FPaths::Combine(ConfigFolder, TEXT("credentials"));
		const FString LegacyFolderFile = FPaths::Combine(CaseHome.Path(), TEXT(".orvaneai"), TEXT("credentials"));
		std::filesystem::create_directories(Utf8(ConfigFolder)); // so the configuration folder is ~/.orvane
		// This has to follow the change of HOME, or the key would not land in this row's store.
		if (Case.StoredKey) { ASSERT_TRUE(OrvaneAIKeyStore::SaveAnthropicKey(Case.StoredKey)); }
		if (Case.ConfigFolderFile) { WriteFileBytes(Utf8(ConfigFolderFile), *Case.ConfigFolderFile); }
		if (Case.LegacyFolderFile) { WriteFileBytes(Utf8(LegacyFolderFile), *Case.LegacyFolderFile); }
		// The mode is set after the bytes are written, because 0400 leaves the owner only the
		// right to read. The row still expects the file to be deleted.
		if (Case.bReadOnlyLegacyFile) { ::chmod(Utf8(LegacyFolderFile).c_str(), 0400); }

		FOrvaneAIModule Fresh;
		UE::StandIn::FLogCapture Log;
		{
			// A full disk: the store's write fails (a folder in its place would only be set aside).
			std::optional<UE::StandIn::Test::FScopedFullDisk> FullDisk;
			// The optional limits the full disk to this row and to StartupModule: it ends with the
			// block, before the shutdown and the checks that read files back.
			if (Case.bStoreCannotWrite) { FullDisk.emplace(); }
			Fresh.StartupModule();
		}
		Fresh.ShutdownModule();

		// When the store refuses or fails to write, the old file's key is not used for the session
		// either: those rows expect an empty key.
		EXPECT_EQ(Fresh.GetConfig().AnthropicApiKey, Case.ExpectedKey);
		EXPECT_EQ(Log.Contains(TEXT("LogOrvaneAI"), ELogVerbosity::Log, TEXT("Migrated plaintext API key to encrypted keystore")), Case.bMoved);
		EXPECT_EQ(Log.Contains(TEXT("LogOrvaneAI"), ELogVerbosity::Warning, TEXT("No API key found (checked ANTHROPIC_API_KEY env var and encrypted keystore)")),
			FString(Case.ExpectedKey).IsEmpty());
		// "sk-old" covers the keys from "sk-old-a" to "sk-old-g", and eight k's catch even a
		// shortened piece of the over-long key.
		EXPECT_TRUE(NoLineShows(Log, { TEXT("sk-env-key"), TEXT("sk-stored-key"), TEXT("sk-old"), TEXT("sk-other"), TEXT("kkkkkkkk") }));
		if (Case.bMoved)
		{
			EXPECT_FALSE(FPaths::FileExists(ConfigFolderFile));
			EXPECT_FALSE(FPaths::FileExists(LegacyFolderFile));
			FString Stored;
			EXPECT_TRUE(OrvaneAIKeyStore::LoadAnthropicKey(Stored));
			EXPECT_EQ(Stored, Case.ExpectedKey);
			EXPECT_TRUE(InOrder(Log.GetLines(), { TEXT("Session sweep: "), TEXT("Migrated plaintext API key to encrypted keystore"), TEXT("Orvane ready: ") }));
		}
		else
		{
			// Every old file that was there is still there, exactly as it was.
			if (Case.ConfigFolderFile) { EXPECT_TRUE(ReadFileBytes(Utf8(ConfigFolderFile)) == *Case.ConfigFolderFile) << "the config folder's old file changed"; }
			if (Case.LegacyFolderFile) { EXPECT_TRUE(ReadFileBytes(Utf8(LegacyFolderFile)) == *Case.LegacyFolderFile) << "the legacy folder's old file changed"; }
			FString Stored;
			// With no stored key in the row, loading must fail. This shows that neither an
			// environment key nor an old file's key that was not moved ended up in the store.
			EXPECT_EQ(OrvaneAIKeyStore::LoadAnthropicKey(Stored), Case.StoredKey != nullptr);
		}
	}
}

TEST_F(FStartupKeysTest, AFifoUnderAFileNameReadAtStartUpDoesNotHoldItUp)
{
	// A key from the environment would make the check for an empty key below fail.
	Environment.Unset(TEXT("ANTHROPIC_API_KEY"));
	for (const TCHAR* Name : { TEXT("credentials"), TEXT("settings.json"), TEXT("anthropic_key.enc"), TEXT("machine_id") })
	{
		const std::string Fifo = Utf8(FPaths::Combine(Home.Path(), TEXT(".orvane"), Name));
		std::filesystem::remove(Fifo); // an earlier row's start-up may have made the file
		ASSERT_TRUE(UE::StandIn::Test::MakeFifo(Fifo));
		// Opening a FIFO for reading normally waits until a writer opens it, so a plain read of
		// any of these names could stall start-up.
		EXPECT_TRUE(UE::StandIn::Test::FinishesWithoutBlockingOnFifo(Fifo, []
		{
			FOrvaneAIModule Fresh;
			Fresh.StartupModule();
			Fresh.ShutdownModule();
			EXPECT_TRUE(Fresh.GetConfig().AnthropicApiKey.IsEmpty());
		})) << Utf8(Name);
		// Removing it leaves the next name as the only FIFO under test.
		std::filesystem::remove(Fifo);
	}
}

TEST_F(FStartupKeysTest, KeyStepsRunBetweenTheSweepAndTheSettings)
{
	// Each provider gets both a stored and an environment key, because the shadow warning needs
	// both.
	for (const FProvider& Provider : Providers)
	{
		ASSERT_TRUE(Provider.Save(TEXT("stored-secret-3")));
		Environment.Set(Provider.Variable, TEXT("env-secret-4"));
	}
	UE::StandIn::FLogCapture Log;
	Start();
	EXPECT_TRUE(InOrder(Log.GetLines(), {
		TEXT("Orvane starting up..."),
		TEXT("Session sweep: deleted=0, kept=0, rechmodded=0 (retention=30d)"),
		Providers[0].ShadowWarning,
		Providers[1].ShadowWarning,
		Providers[2].ShadowWarning,
		TEXT("Orvane ready: "),
		TEXT("Settings: budget="),
		FString::Printf(TEXT("Orvane HTTP server started on port %d"), Port),
	}));
	EXPECT_TRUE(NoLineShows(Log, { TEXT("stored-secret-3"), TEXT("env-secret-4") }));
}
