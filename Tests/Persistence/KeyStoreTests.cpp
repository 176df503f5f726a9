// The API-key store: golden files that must keep loading, round trips, every rejected file, sizes, modes and
// crash-safe replacement.
#include "PersistenceTestSupport.h"

#include "Persistence/OrvaneAIKeyStore.h"
#include "Module/OrvaneAIModule.h"
#include "StandIn/LogCapture.h"

#include <gtest/gtest.h>

using namespace PersistenceTest;

namespace
{
	struct FProvider
	{
		const char* Name;
		FString (*Path)();
		bool (*Has)();
		bool (*Save)(const FString&);
		bool (*Load)(FString&);
		bool (*Clear)();
		/** The key inside the committed golden file (see Data/make_golden_key_files.py). */
		const char* GoldenKey;
	};

	const FProvider Providers[] = {
		{ "anthropic_key.enc", &OrvaneAIKeyStore::GetAnthropicKeyPath, &OrvaneAIKeyStore::HasAnthropicKey, &OrvaneAIKeyStore::SaveAnthropicKey, &OrvaneAIKeyStore::LoadAnthropicKey, &OrvaneAIKeyStore::ClearAnthropicKey, "sk-ant-golden-key-0001" },
		{ "openai_key.enc", &OrvaneAIKeyStore::GetOpenAIKeyPath, &OrvaneAIKeyStore::HasOpenAIKey, &OrvaneAIKeyStore::SaveOpenAIKey, &OrvaneAIKeyStore::LoadOpenAIKey, &OrvaneAIKeyStore::ClearOpenAIKey, "sk-openai-golden-key-\u00e9\u4e2d-0002" },
		{ "minimax_key.enc", &OrvaneAIKeyStore::GetMinimaxKeyPath, &OrvaneAIKeyStore::HasMinimaxKey, &OrvaneAIKeyStore::SaveMinimaxKey, &OrvaneAIKeyStore::LoadMinimaxKey, &OrvaneAIKeyStore::ClearMinimaxKey, "minimax-golden-key-0003-with-a-longer-tail" },
	};
	const FProvider& Anthropic = Providers[0];
	const FProvider& OpenAI = Providers[1];

	std::string GoldenBytes(const FProvider& Provider)
	{
		return ReadFileBytes(std::string(ORVANE_SOURCE_DIR) + "/Tests/Persistence/Data/GoldenKeys/" + Provider.Name);
	}

	class KeyStoreTest : public ::testing::Test
	{
	protected:
		FTempWorld World;

		FString ConfigDir() const { return FPaths::Combine(World.HomeDir, TEXT(".orvane")); }
		void PlaceFile(const FProvider& Provider, const std::string& Bytes) { WriteFileBytes(Utf8(Provider.Path()), Bytes); }

		/** Loads with a stale output, which every failed load must empty. */
		static bool LoadInto(const FProvider& Provider, FString& Out)
		{
			Out = TEXT("stale");
			return Provider.Load(Out);
		}
	};
}

TEST_F(KeyStoreTest, CommittedGoldenFilesKeepLoading)
{
	for (const FProvider& Provider : Providers)
	{
		const std::string Bytes = GoldenBytes(Provider);
		ASSERT_FALSE(Bytes.empty()) << Provider.Name;
		PlaceFile(Provider, Bytes);
		EXPECT_EQ(Provider.Path(), FPaths::Combine(ConfigDir(), FromUtf8(Provider.Name)));
		FString Key;
		EXPECT_TRUE(LoadInto(Provider, Key)) << Provider.Name << ": labels, markers or the derivation changed";
		EXPECT_EQ(Utf8(Key), Provider.GoldenKey);
	}
}

TEST_F(KeyStoreTest, GoldenFilesRefuseTheWrongProviderAndTheWrongLogin)
{
	PlaceFile(OpenAI, GoldenBytes(Anthropic));
	FString Key;
	EXPECT_FALSE(LoadInto(OpenAI, Key));
	EXPECT_TRUE(Key.IsEmpty());

	PlaceFile(Anthropic, GoldenBytes(Anthropic));
	UE::StandIn::SetLoginIdOverride(TEXT("fedcba9876543210fedcba9876543210"));
	EXPECT_TRUE(Anthropic.Has()) << "Has does not open the file";
	EXPECT_FALSE(LoadInto(Anthropic, Key)) << "a file from another user or machine";
	EXPECT_TRUE(Key.IsEmpty());
	const OrvaneAIKeyStore::FUnreadableKeyFile* Kept = OrvaneAIKeyStore::FindUnreadableKeyFile(Anthropic.Path());
	ASSERT_NE(Kept, nullptr);
	EXPECT_EQ(Kept->Problem, TEXT("does not open for this user and provider (it was saved by another user, for another provider, or it is damaged)"));
	EXPECT_EQ(ReadFileBytes(Utf8(Kept->SetAsidePath)), GoldenBytes(Anthropic)) << "kept, for the user it belongs to";
	EXPECT_FALSE(Anthropic.Has());
}

TEST_F(KeyStoreTest, SavedKeysLoadBackAndNeverShowInTheFile)
{
	const FString Key = FromUtf8("sk-live-Ключ-鍵-🔑-1234567890");
	for (const FProvider& Provider : Providers)
	{
		EXPECT_FALSE(Provider.Has());
		ASSERT_TRUE(Provider.Save(Key)) << Provider.Name;
		EXPECT_TRUE(Provider.Has());
		FString Loaded;
		EXPECT_TRUE(LoadInto(Provider, Loaded));
		EXPECT_EQ(Loaded, Key);
		const std::string Bytes = ReadFileBytes(Utf8(Provider.Path()));
		EXPECT_EQ(Bytes.find(Utf8(Key)), std::string::npos);
		EXPECT_EQ(Bytes.find("1234567890"), std::string::npos);
		EXPECT_EQ(Bytes.substr(0, 4), "ZRQ1");
	}
}

TEST_F(KeyStoreTest, EachProviderOnlyTouchesItsOwnFile)
{
	ASSERT_TRUE(OrvaneAIKeyStore::SaveMinimaxKey(TEXT("mm-key")));
	EXPECT_TRUE(Exists(FPaths::Combine(ConfigDir(), TEXT("minimax_key.enc"))));
	EXPECT_FALSE(OrvaneAIKeyStore::HasAnthropicKey());
	EXPECT_FALSE(OrvaneAIKeyStore::HasOpenAIKey());
	FString Key;
	EXPECT_FALSE(OrvaneAIKeyStore::LoadAnthropicKey(Key));
	EXPECT_TRUE(OrvaneAIKeyStore::ClearMinimaxKey());
	EXPECT_FALSE(OrvaneAIKeyStore::HasMinimaxKey());
	EXPECT_TRUE(OrvaneAIKeyStore::ClearMinimaxKey()) << "a second clear also succeeds";
	EXPECT_EQ(ListTree(ConfigDir()).size(), 0u);
}

TEST_F(KeyStoreTest, KeyLengthLimitsAndFileSizes)
{
	struct FRow { FString Key; bool bAccepted; int64 FileSize; };
	const FRow Rows[] = {
		{ TEXT(""), false, -1 },
		{ TEXT("k"), true, 36 },
		{ FString::ChrN(11, TEXT('k')), true, 36 },
		{ FString::ChrN(12, TEXT('k')), true, 52 },
		{ FString::ChrN(4096, TEXT('k')), true, 20 + 4112 },
		{ FString::ChrN(4097, TEXT('k')), false, -1 },
		{ FString::ChrN(2048, TCHAR(0x00E9)), true, 20 + 4112 },
		{ FString::ChrN(2048, TCHAR(0x00E9)) + TEXT("k"), false, -1 },
	};
	for (const FRow& Row : Rows)
	{
		ASSERT_TRUE(Anthropic.Clear());
		EXPECT_EQ(Anthropic.Save(Row.Key), Row.bAccepted) << Row.Key.Len();
		EXPECT_EQ(IFileManager::Get().FileSize(*Anthropic.Path()), Row.FileSize) << Row.Key.Len();
		EXPECT_EQ(Anthropic.Has(), Row.bAccepted);
		FString Loaded;
		EXPECT_EQ(LoadInto(Anthropic, Loaded), Row.bAccepted);
		EXPECT_EQ(Loaded, Row.bAccepted ? Row.Key : FString());
	}

	ASSERT_TRUE(Anthropic.Save(TEXT("keep me")));
	EXPECT_FALSE(Anthropic.Save(FString::ChrN(4097, TEXT('k'))));
	FString Loaded;
	EXPECT_TRUE(Anthropic.Load(Loaded));
	EXPECT_EQ(Loaded, TEXT("keep me")) << "a refused key leaves the stored one alone";
}

TEST_F(KeyStoreTest, DamagedOrForeignFilesLoadAsFalseWithAnEmptyOutput)
{
	ASSERT_TRUE(Anthropic.Save(TEXT("sk-ant-0123456789")));
	const std::string Good = ReadFileBytes(Utf8(Anthropic.Path()));
	ASSERT_EQ(Good.size(), 52u);

	std::vector<std::pair<std::string, std::string>> Cases;
	for (size_t Index = 4; Index < 20; ++Index)
	{
		std::string Bytes = Good;
		Bytes[Index] ^= 0x01;
		Cases.emplace_back("salt byte " + std::to_string(Index - 4), Bytes);
	}
	auto Flip = [&Good](size_t Index) { std::string Bytes = Good; Bytes[Index] ^= 0x80; return Bytes; };
	Cases.emplace_back("first cipher byte", Flip(20));
	Cases.emplace_back("last cipher byte", Flip(Good.size() - 1));
	Cases.emplace_back("first magic byte", Flip(0));
	Cases.emplace_back("one byte short", Good.substr(0, Good.size() - 1));
	Cases.emplace_back("one byte long", Good + "x");
	Cases.emplace_back("35 bytes", Good.substr(0, 35));
	Cases.emplace_back("header only", Good.substr(0, 20));
	Cases.emplace_back("empty", "");
	Cases.emplace_back("foreign", "ZRQ1" + std::string(48, '\x5a'));
	Cases.emplace_back("plain text key file", "sk-ant-0123456789\n");
	Cases.emplace_back("huge", "ZRQ1" + std::string(1 << 20, '\0'));
	for (const auto& [Name, Bytes] : Cases)
	{
		PlaceFile(Anthropic, Bytes);
		FString Key;
		EXPECT_FALSE(LoadInto(Anthropic, Key)) << Name;
		EXPECT_TRUE(Key.IsEmpty()) << Name;
		// Set aside, so a key saved again never replaces the only copy of what stood there.
		EXPECT_FALSE(Anthropic.Has()) << Name;
		const OrvaneAIKeyStore::FUnreadableKeyFile* Kept = OrvaneAIKeyStore::FindUnreadableKeyFile(Anthropic.Path());
		ASSERT_NE(Kept, nullptr) << Name;
		EXPECT_EQ(ReadFileBytes(Utf8(Kept->SetAsidePath)), Bytes) << Name;
	}

	ASSERT_TRUE(Anthropic.Clear());
	FString Key;
	EXPECT_FALSE(Anthropic.Has());
	EXPECT_FALSE(LoadInto(Anthropic, Key));
	EXPECT_TRUE(Key.IsEmpty());
}

TEST_F(KeyStoreTest, EverySaveDrawsAFreshSalt)
{
	ASSERT_TRUE(OpenAI.Save(TEXT("same key")));
	const std::string First = ReadFileBytes(Utf8(OpenAI.Path()));
	ASSERT_TRUE(OpenAI.Save(TEXT("same key")));
	const std::string Second = ReadFileBytes(Utf8(OpenAI.Path()));
	EXPECT_EQ(First.size(), Second.size());
	EXPECT_NE(First, Second);
	FString Key;
	EXPECT_TRUE(OpenAI.Load(Key));
	EXPECT_EQ(Key, TEXT("same key"));
}

TEST_F(KeyStoreTest, FolderAndFilesArePrivateFromTheStart)
{
	const mode_t Saved = ::umask(0);
	const bool bSaved = Anthropic.Save(TEXT("sk-private"));
	::umask(Saved);
	ASSERT_TRUE(bSaved);
	EXPECT_EQ(ModeOf(ConfigDir()), 0700);
	EXPECT_EQ(ModeOf(Anthropic.Path()), 0600);

	::chmod(Utf8(Anthropic.Path()).c_str(), 0644);
	ASSERT_TRUE(Anthropic.Save(TEXT("sk-private-2")));
	EXPECT_EQ(ModeOf(Anthropic.Path()), 0600) << "a replaced file is private again";
}

TEST_F(KeyStoreTest, AFailedWriteKeepsTheStoredKeyAndLeavesNoTemporaryFile)
{
	ASSERT_TRUE(Anthropic.Save(TEXT("sk-old")));
	const UE::StandIn::FLogCapture Log;
	{
		const FScopedFileSizeLimit Limit(100);
		EXPECT_FALSE(Anthropic.Save(FString::ChrN(4000, TEXT('n'))));
	}
	EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAIKeyStore"), ELogVerbosity::Warning, TEXT("KeyStore: failed to write ") + Anthropic.Path()));
	FString Key;
	EXPECT_TRUE(Anthropic.Load(Key));
	EXPECT_EQ(Key, TEXT("sk-old"));
	EXPECT_EQ(ListTree(ConfigDir()), std::set<std::string>{ "anthropic_key.enc" });
}

TEST_F(KeyStoreTest, ClearRemovesAReadOnlyFile)
{
	ASSERT_TRUE(OpenAI.Save(TEXT("sk-ro")));
	::chmod(Utf8(OpenAI.Path()).c_str(), 0400);
	EXPECT_TRUE(OpenAI.Clear());
	EXPECT_FALSE(OpenAI.Has());
}

TEST(ConfigDirTest, PrefersDotOrvaneThenAnExistingDotOrvaneai)
{
	UE::StandIn::Test::FTempDir Home;
	UE::StandIn::FScopedEnvironmentOverlay Environment;
	Environment.Set(TEXT("HOME"), Home.Path());
	const FString Preferred = FPaths::Combine(Home.Path(), TEXT(".orvane"));
	const FString Legacy = FPaths::Combine(Home.Path(), TEXT(".orvaneai"));

	EXPECT_EQ(FOrvaneAIModule::GetConfigDir(), Preferred) << "neither exists";
	EXPECT_FALSE(Exists(Preferred)) << "nothing is created";
	std::filesystem::create_directories(Utf8(Legacy));
	EXPECT_EQ(FOrvaneAIModule::GetConfigDir(), Legacy) << "only the older folder exists";
	std::filesystem::create_directories(Utf8(Preferred));
	EXPECT_EQ(FOrvaneAIModule::GetConfigDir(), Preferred) << "both exist";
	EXPECT_EQ(OrvaneAIKeyStore::GetOpenAIKeyPath(), FPaths::Combine(Preferred, TEXT("openai_key.enc")));
}

TEST(ConfigDirTest, WithoutHomeThePasswordDatabaseGivesTheHomeFolder)
{
	const struct passwd* Entry = ::getpwuid(::getuid());
	ASSERT_NE(Entry, nullptr);
	const FString Expected = FPaths::Combine(FromUtf8(Entry->pw_dir), TEXT(".orvane"));
	UE::StandIn::FScopedEnvironmentOverlay Environment;
	Environment.Unset(TEXT("HOME"));
	const FString Unset = FOrvaneAIModule::GetConfigDir();
	Environment.Set(TEXT("HOME"), TEXT(""));
	const FString Empty = FOrvaneAIModule::GetConfigDir();
	for (const FString& Dir : { Unset, Empty })
	{
		EXPECT_TRUE(Dir == Expected || Dir == FPaths::Combine(FromUtf8(Entry->pw_dir), TEXT(".orvaneai"))) << Utf8(Dir);
		EXPECT_FALSE(FPaths::IsRelative(Dir)) << "never relative to the working folder";
	}
}
