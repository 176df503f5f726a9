// The agreement record in a real settings file.
#include "AccountTestSupport.h"

#include "Account/OrvaneAIEula.h"

#include "Dom/JsonObject.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/LogCapture.h"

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

TEST_F(FEulaTest, FailedWriteIsReported)
{
	IFileManager::Get().MakeDirectory(*Path(), true); // a folder where the file should be
	UE::StandIn::FLogCapture Log;
	EXPECT_FALSE(OrvaneAIEula::Accept());
	EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAIEula"), ELogVerbosity::Warning, TEXT("Failed to write EULA acceptance to settings.json")));
	EXPECT_FALSE(OrvaneAIEula::IsAccepted());
}

TEST_F(FEulaTest, AFileThatIsNotAJsonObjectIsNeverOverwritten)
{
	struct FRow
	{
		const char* Name;
		std::string Bytes;
		bool bAccepted;
	};
	const FRow Rows[] = {
		{ "one syntax error", "{\"model\": \"opus\", \"fast_mode\": true,, \"plan_editor\": \"vim\"}", false },
		{ "an array", "[{\"model\": \"opus\"}]", false },
		{ "cut short", "{\"model\": \"op", false },
		{ "a valid object", "{\"model\": \"opus\"}", true },
	};
	for (const FRow& Row : Rows)
	{
		UE::StandIn::Test::WriteFileBytes(Utf8(Path()), Row.Bytes);
		UE::StandIn::FLogCapture Log;
		EXPECT_EQ(OrvaneAIEula::Accept(), Row.bAccepted) << Row.Name;
		EXPECT_EQ(OrvaneAIEula::IsAccepted(), Row.bAccepted) << Row.Name;
		if (Row.bAccepted)
		{
			EXPECT_EQ(Read()->GetStringField(TEXT("model")), TEXT("opus")) << Row.Name;
			continue;
		}
		EXPECT_EQ(UE::StandIn::Test::ReadFileBytes(Utf8(Path())), Row.Bytes) << Row.Name << ": the file changed";
		EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAIEula"), ELogVerbosity::Warning,
			TEXT("Not recording the EULA acceptance: settings.json exists but is not a readable JSON object; it is left unchanged."))) << Row.Name;
	}
}
