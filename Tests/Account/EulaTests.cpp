// The agreement record in a real settings file.
#include "AccountTestSupport.h"

#include "Account/OrvaneAIEula.h"

#include "Dom/JsonObject.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/LogCapture.h"
#include "TestSupport.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

using namespace OrvaneAccountTest;

namespace
{
	class FEulaTest : public FAccountTest
	{
	protected:
		FString Path() const { return ConfigDir() / TEXT("settings.json"); }
		void Write(const TCHAR* Text) { ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, *Path())); }
		TSharedPtr<FJsonObject> Read() const
		{
			FString Text;
			TSharedPtr<FJsonObject> Object;
			if (FFileHelper::LoadFileToString(Text, *Path())) { FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Object); }
			return Object;
		}
	};
}

TEST(EulaConstants, VersionAndPage)
{
	const FString Version = OrvaneAIEula::CurrentVersion();
	EXPECT_EQ(Version, TEXT("2026-05-07"));
	EXPECT_EQ(Version[4], TEXT('-'));
	EXPECT_EQ(Version[7], TEXT('-'));
	EXPECT_TRUE(OrvaneAIEula::PublicUrl().StartsWith(TEXT("https://")));
	EXPECT_TRUE(OrvaneAIEula::PublicUrl().EndsWith(TEXT("/eula")));
}

TEST_F(FEulaTest, UnacceptedFilesReadAsNotAccepted)
{
	EXPECT_FALSE(OrvaneAIEula::IsAccepted());
	UE::StandIn::FLogCapture Log;
	for (const TCHAR* Text : { TEXT("not json {"), TEXT("{}"), TEXT("[1]"), TEXT("{\"eula_accepted_version\": \"2025-01-01\"}"), TEXT("{\"eula_accepted_version\": 20260507}") })
	{
		Write(Text);
		EXPECT_FALSE(OrvaneAIEula::IsAccepted()) << Utf8(Text);
	}
	EXPECT_TRUE(Log.GetLines().IsEmpty());
	Write(TEXT("{\"eula_accepted_version\": \"2026-05-07\"}"));
	EXPECT_TRUE(OrvaneAIEula::IsAccepted());
}

TEST_F(FEulaTest, AcceptCreatesTheFileAndKeepsOtherKeys)
{
	ASSERT_TRUE(OrvaneAIEula::Accept());
	TSharedPtr<FJsonObject> Settings = Read();
	ASSERT_TRUE(Settings.IsValid());
	EXPECT_EQ(Settings->GetStringField(TEXT("eula_accepted_version")), OrvaneAIEula::CurrentVersion());
	EXPECT_EQ(Settings->GetStringField(TEXT("eula_accepted_at"))[4], TEXT('-'));
	EXPECT_TRUE(OrvaneAIEula::IsAccepted());

	Write(TEXT("{\"fast_mode\": true, \"model\": \"m\", \"thinking_budget_tokens\": 5, \"eula_accepted_version\": \"2020-01-01\", \"eula_accepted_at\": \"2020-01-01T00:00:00.000Z\"}"));
	for (int32 Round = 0; Round < 3; ++Round) { EXPECT_TRUE(OrvaneAIEula::Accept()); }
	Settings = Read();
	ASSERT_TRUE(Settings.IsValid());
	EXPECT_TRUE(Settings->GetBoolField(TEXT("fast_mode")));
	EXPECT_EQ(Settings->GetStringField(TEXT("model")), TEXT("m"));
	EXPECT_EQ(Settings->GetIntegerField(TEXT("thinking_budget_tokens")), 5);
	EXPECT_NE(Settings->GetStringField(TEXT("eula_accepted_at")), TEXT("2020-01-01T00:00:00.000Z"));
	EXPECT_TRUE(OrvaneAIEula::IsAccepted());
}

TEST_F(FEulaTest, FailedWriteIsReportedWithItsCause)
{
	ASSERT_TRUE(OrvaneAIEula::Accept());
	Write(TEXT("{\"eula_accepted_version\": \"2020-01-01\"}"));
	UE::StandIn::FLogCapture Log;
	{
		UE::StandIn::Test::FScopedFullDisk FullDisk;
		EXPECT_FALSE(OrvaneAIEula::Accept());
	}
	EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAIEula"), ELogVerbosity::Warning, TEXT("Failed to write EULA acceptance to settings.json: ") + FString(UTF8_TO_TCHAR(std::strerror(EFBIG)))));
	EXPECT_FALSE(OrvaneAIEula::IsAccepted());
	EXPECT_EQ(Read()->GetStringField(TEXT("eula_accepted_version")), TEXT("2020-01-01"));
}

TEST_F(FEulaTest, AFileThatIsNotAJsonObjectIsKeptAsideAndTheAcceptanceRecorded)
{
	struct FRow
	{
		const char* Name;
		std::string Bytes;
		bool bKeptAside;
	};
	const FRow Rows[] = {
		{ "one syntax error", "{\"model\": \"opus\", \"fast_mode\": true,, \"plan_editor\": \"vim\"}", true },
		{ "an array", "[{\"model\": \"opus\"}]", true },
		{ "cut short", "{\"model\": \"op", true },
		{ "a valid object", "{\"model\": \"opus\"}", false },
	};
	for (const FRow& Row : Rows)
	{
		std::filesystem::remove_all(Utf8(ConfigDir()));
		UE::StandIn::Test::WriteFileBytes(Utf8(Path()), Row.Bytes);
		UE::StandIn::FLogCapture Log;
		EXPECT_TRUE(OrvaneAIEula::Accept()) << Row.Name;
		EXPECT_TRUE(OrvaneAIEula::IsAccepted()) << Row.Name;
		std::vector<std::string> Copies;
		for (const auto& Entry : std::filesystem::directory_iterator(Utf8(ConfigDir())))
		{
			if (Entry.path().filename().string().rfind("settings.json.bad-", 0) == 0) { Copies.push_back(Entry.path().string()); }
		}
		if (!Row.bKeptAside)
		{
			EXPECT_TRUE(Copies.empty()) << Row.Name;
			EXPECT_EQ(Read()->GetStringField(TEXT("model")), TEXT("opus")) << Row.Name;
			continue;
		}
		ASSERT_EQ(Copies.size(), 1u) << Row.Name;
		EXPECT_EQ(UE::StandIn::Test::ReadFileBytes(Copies[0]), Row.Bytes) << Row.Name << ": the copy holds the file as it was";
		EXPECT_TRUE(Log.ContainsText(Path() + TEXT(" ")) && Log.ContainsText(FString(TEXT("; kept it as ")) + UTF8_TO_TCHAR(Copies[0].c_str()))) << Row.Name;
	}
}
