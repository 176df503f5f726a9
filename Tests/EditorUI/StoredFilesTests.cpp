// The files the editor keeps for the user, damaged the ways a crash or another tool damages them: each one is set
// aside as "<name>.bad-<time>" before anything replaces it, a warning names both paths, and its feature goes on
// from its defaults. Writes that fail answer as failed, with their cause, to the page.
#include "EditorUITestSupport.h"

#include "Common/OrvaneAIPrivateFiles.h"
#include "Common/OrvaneAIStoredFiles.h"
#include "Module/OrvaneAISettingsFile.h"
#include "Persistence/OrvaneAIKeyStore.h"
#include "Persistence/OrvaneAISessionStorage.h"
#include "StandIn/LogCapture.h"
#include "TestSupport.h"

#include <filesystem>
#include <functional>
#include <vector>

using namespace EditorUITest;
using UE::StandIn::Test::ReadFileBytes;
using UE::StandIn::Test::WriteFileBytes;

namespace
{
	namespace fs = std::filesystem;

	/** The entries "<name>.bad-..." beside Path. */
	std::vector<fs::path> CopiesOf(const FString& Path)
	{
		std::vector<fs::path> Copies;
		const fs::path File(Utf8(Path));
		std::error_code Ignored;
		for (const fs::directory_entry& Entry : fs::directory_iterator(File.parent_path(), Ignored))
		{
			if (Entry.path().filename().string().rfind(File.filename().string() + ".bad-", 0) == 0) { Copies.push_back(Entry.path()); }
		}
		return Copies;
	}

	void RemoveWithCopies(const FString& Path)
	{
		for (const fs::path& Copy : CopiesOf(Path)) { fs::remove_all(Copy); }
		fs::remove_all(Utf8(Path));
	}

	/** A JSON object of more than Bytes bytes that would be read fine under a larger cap. */
	std::string LargeObject(const std::string& Members, int64 Bytes)
	{
		return "{" + Members + ", \"padding\": \"" + std::string((size_t)Bytes + 1, 'x') + "\"}";
	}

	/** A warning of the set-aside rule that names the file and its copy. */
	bool WarnedWithBothPaths(const UE::StandIn::FLogCapture& Log, const FString& Path, const std::string& Copy)
	{
		for (const UE::StandIn::FCapturedLogLine& Line : Log.GetLines())
		{
			if (Line.Category == FName(TEXT("LogOrvaneAIFiles")) && Line.Verbosity == ELogVerbosity::Warning && Line.Text.StartsWith(Path + TEXT(" "))
				&& Line.Text.Contains(Str(Copy))) { return true; }
		}
		return false;
	}

	class FStoredFilesTest : public FEditorUITest
	{
	protected:
		void SetUp() override
		{
			FEditorUITest::SetUp();
			Module = &StartModule();
		}

		FString TabStatePath() const { return FPaths::Combine(ProjectDir, TEXT("Saved"), TEXT("OrvaneAI"), TEXT("tabs.json")); }

		FOrvaneAIModule* Module = nullptr;
	};

	/** One stored file: how each damage looks in it, what reads it (and, where the page writes it, writes it), and its defaults. */
	struct FStoredFileRow
	{
		const char* Name;
		FString Path;
		std::string Cut;
		std::string NotItsForm;
		std::string WrongTypes;
		std::string OverCap;
		std::function<void()> ReadAndWrite;
		std::function<void()> ExpectDefaults;
	};
}

TEST_F(FStoredFilesTest, EachDamagedFileIsSetAsideNamedAndItsFeatureGoesOnFromDefaults)
{
	FRecordingPanel& Panel = OpenPanel();
	const FOrvaneAIAgentConfig Defaults;
	// Real key files to damage: the OpenAI file cut short, and an Anthropic file standing in its place.
	ASSERT_TRUE(OrvaneAIKeyStore::SaveAnthropicKey(TEXT("sk-ant-the-other-provider")));
	const std::string AnthropicFile = ReadFileBytes(Utf8(OrvaneAIKeyStore::GetAnthropicKeyPath()));
	ASSERT_TRUE(OrvaneAIKeyStore::SaveOpenAIKey(TEXT("sk-openai-stored")));
	const std::string OpenAIFile = ReadFileBytes(Utf8(OrvaneAIKeyStore::GetOpenAIKeyPath()));
	const std::string Accepted = "\"eula_accepted_version\": \"" + Utf8(OrvaneAIEula::CurrentVersion()) + "\"";
	const std::string Review = R"("sessions": {"s1": {"blueprint": "/Game/BP_Door", "graph": "EventGraph", "has_pending_diff": false, "can_reapply": true}})";

	const FStoredFileRow Rows[] = {
		{ "settings", FOrvaneAIModule::GetSettingsPath(),
			R"({"model": "claude-opus-4-8", "fast_mo)", "model = opus", R"([{"model": "claude-opus-4-8"}])",
			LargeObject(R"("model": "claude-opus-4-8")", OrvaneAISettingsFile::MaxBytes),
			[this] { Module->LoadSettings(); EXPECT_TRUE(Module->SaveSettings()); },
			[this, &Defaults] { EXPECT_EQ(Module->GetConfig().Model, Defaults.Model); EXPECT_EQ(Module->GetConfig().bFastMode, Defaults.bFastMode); } },
		{ "agreement record", OrvaneAIEula::GetSettingsPath(),
			"{" + Accepted.substr(0, Accepted.size() - 3), "eula accepted", R"({"eula_accepted_version": ["2026-05-07"], "model": "m"})",
			LargeObject(Accepted, OrvaneAISettingsFile::MaxBytes),
			[] { EXPECT_FALSE(OrvaneAIEula::IsAccepted()); EXPECT_TRUE(OrvaneAIEula::Accept()); },
			[] { EXPECT_TRUE(OrvaneAIEula::IsAccepted()) << "accepted anew in a file of its own"; } },
		{ "review state", FOrvaneAIModule::GetDiffStatePath(),
			"{" + Review.substr(0, 60), "sessions: s1", R"({"sessions": ["s1"]})", LargeObject(Review, 64 * 1024 * 1024),
			[this] { Module->LoadDiffStates(); },
			[this] { EXPECT_EQ(Module->FindDiffState(TEXT("s1")), nullptr); } },
		{ "tab state", TabStatePath(),
			R"({"session": "s1", "dra)", "session=s1", R"(["s1"])", LargeObject(R"("session": "s1")", OrvaneAIPrivateFiles::DefaultMaxReadBytes),
			[&Panel] { EXPECT_EQ(Panel.Call(TEXT("LoadTabState")), TEXT("\"\"")); },
			[] {} },
		{ "key file", OrvaneAIKeyStore::GetOpenAIKeyPath(),
			OpenAIFile.substr(0, 30), std::string(52, 'k'), AnthropicFile, std::string(5000, 'k'),
			[] { FString Key; EXPECT_FALSE(OrvaneAIKeyStore::LoadOpenAIKey(Key)); EXPECT_TRUE(Key.IsEmpty()); },
			[] { EXPECT_FALSE(OrvaneAIKeyStore::HasOpenAIKey()); } },
	};
	for (const FStoredFileRow& Row : Rows)
	{
		const std::pair<const char*, const std::string*> Damages[] = {
			{ "cut", &Row.Cut }, { "not its form", &Row.NotItsForm }, { "wrong types", &Row.WrongTypes }, { "over the cap", &Row.OverCap }, { "a folder", nullptr },
		};
		for (const auto& [Damage, Bytes] : Damages)
		{
			SCOPED_TRACE(std::string(Row.Name) + ", " + Damage);
			RemoveWithCopies(Row.Path);
			const std::string Path = Utf8(Row.Path);
			if (Bytes) { WriteFileBytes(Path, *Bytes); }
			else { WriteFileBytes(Path + "/kept.txt", "inside"); }

			UE::StandIn::FLogCapture Log;
			Row.ReadAndWrite();
			Row.ExpectDefaults();

			const std::vector<fs::path> Copies = CopiesOf(Row.Path);
			ASSERT_EQ(Copies.size(), 1u) << "one copy beside the file";
			EXPECT_TRUE(Bytes ? ReadFileBytes(Copies[0].string()) == *Bytes : ReadFileBytes(Copies[0].string() + "/kept.txt") == "inside") << "the copy holds what was there";
			EXPECT_TRUE(WarnedWithBothPaths(Log, Row.Path, Copies[0].string()));
		}
		RemoveWithCopies(Row.Path);
	}
}

TEST_F(FStoredFilesTest, ALinkedSettingsFileIsReplacedAndTheAgreementIsStored)
{
	// A settings file kept elsewhere and linked in (as a dotfile manager does): the link is never read or written
	// through, yet the agreement no longer waits on it forever.
	const std::string Elsewhere = Utf8(FPaths::Combine(Home.Path(), TEXT("dotfiles"), TEXT("orvane-settings.json")));
	WriteFileBytes(Elsewhere, R"({"model": "claude-opus-4-8"})");
	const std::string Path = Utf8(FOrvaneAIModule::GetSettingsPath());
	fs::create_symlink(Elsewhere, Path);

	UE::StandIn::FLogCapture Log;
	Module->LoadSettings();
	EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAI"), ELogVerbosity::Warning, FString::Printf(TEXT("Could not read settings.json: %s is a link, and files here are never read through a link; "
		"using the default settings until it is mended or set aside"), *FOrvaneAIModule::GetSettingsPath())));
	EXPECT_FALSE(OrvaneAIEula::IsAccepted());
	ASSERT_TRUE(OrvaneAIEula::Accept());
	EXPECT_TRUE(OrvaneAIEula::IsAccepted());
	EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Path))) << "the link was replaced by a file";
	const std::vector<fs::path> Copies = CopiesOf(FOrvaneAIModule::GetSettingsPath());
	ASSERT_EQ(Copies.size(), 1u);
	EXPECT_EQ(fs::read_symlink(Copies[0]).string(), Elsewhere) << "the link is kept, pointing where it did";
	EXPECT_EQ(ReadFileBytes(Elsewhere), R"({"model": "claude-opus-4-8"})") << "nothing is written through it";
}

TEST_F(FStoredFilesTest, ASaveThatWouldReplaceAValueOfTheWrongTypeKeepsACopyAndEveryOtherKey)
{
	const std::string Original = R"({"model": {"id": "claude-opus-4-8"}, "window": {"x": 4}})";
	WriteFileBytes(Utf8(FOrvaneAIModule::GetSettingsPath()), Original);
	UE::StandIn::FLogCapture Log;
	Module->LoadSettings();
	EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAI"), ELogVerbosity::Warning, TEXT("settings.json holds a value of the wrong type under \"model\"; using its default")));
	ASSERT_TRUE(Module->SaveSettings());
	const std::vector<fs::path> Copies = CopiesOf(FOrvaneAIModule::GetSettingsPath());
	ASSERT_EQ(Copies.size(), 1u);
	EXPECT_EQ(ReadFileBytes(Copies[0].string()), Original);
	const TSharedPtr<FJsonObject> Saved = AgentTest::ParseObject(Str(ReadFileBytes(Utf8(FOrvaneAIModule::GetSettingsPath()))));
	ASSERT_TRUE(Saved.IsValid());
	EXPECT_EQ(Saved->GetObjectField(TEXT("window"))->GetIntegerField(TEXT("x")), 4);
	EXPECT_EQ(Saved->GetStringField(TEXT("model")), FOrvaneAIAgentConfig().Model);

	// A file whose values are all readable is rewritten in place, with no copy.
	ASSERT_TRUE(Module->SaveSettings());
	EXPECT_EQ(CopiesOf(FOrvaneAIModule::GetSettingsPath()).size(), 1u);
}

TEST_F(FStoredFilesTest, AReviewFileWithSomeEntriesOfTheWrongFormLoadsTheRestAndKeepsACopy)
{
	const std::string Original = R"({"sessions": {"good": {"blueprint": "/Game/Missing", "graph": "EventGraph", "has_pending_diff": false, "can_reapply": true,
		"added_node_guids": [], "added_node_names": []}, "odd": {"blueprint": 7, "can_reapply": true}, "lost": 5}})";
	WriteFileBytes(Utf8(FOrvaneAIModule::GetDiffStatePath()), Original);
	UE::StandIn::FLogCapture Log;
	Module->LoadDiffStates();
	ASSERT_NE(Module->FindDiffState(TEXT("good")), nullptr);
	EXPECT_TRUE(Module->FindDiffState(TEXT("good"))->bCanReapply);
	EXPECT_EQ(ReadFileBytes(Utf8(FOrvaneAIModule::GetDiffStatePath())), Original) << "the file stays until the next save";
	const std::vector<fs::path> Copies = CopiesOf(FOrvaneAIModule::GetDiffStatePath());
	ASSERT_EQ(Copies.size(), 1u);
	EXPECT_EQ(ReadFileBytes(Copies[0].string()), Original);
	EXPECT_TRUE(Log.ContainsText(TEXT("holds 2 saved reviews that are not of the form written here; kept a copy as ")));
}

TEST_F(FStoredFilesTest, ASettingThatCannotBeSavedAnswersTheOldValueAndTellsThePageWhy)
{
	FRecordingPanel& Panel = OpenPanel();
	const FOrvaneAIAgentConfig Before = Module->GetConfig();
	ASSERT_TRUE(Module->SaveSettings());
	const std::string File = ReadFileBytes(Utf8(FOrvaneAIModule::GetSettingsPath()));
	{
		UE::StandIn::Test::FScopedFullDisk FullDisk;
		EXPECT_EQ(Panel.Call(TEXT("SetModel"), TEXT("[\"opus\"]")), TEXT("\"") + Before.Model + TEXT("\""));
		EXPECT_EQ(Panel.Call(TEXT("SetFastMode"), TEXT("[\"on\"]")), TEXT("\"off\""));
		EXPECT_EQ(Panel.Call(TEXT("SetThinkingMode"), TEXT("[\"enabled,20000\"]")), TEXT("\"adaptive\""));
		EXPECT_EQ(Panel.Call(TEXT("SetEffortLevel"), TEXT("[\"max\"]")), TEXT("\"medium\""));
		Panel.Call(TEXT("SetPlanEditor"), TEXT("[\"kate\"]"));
		EXPECT_FALSE(OrvaneAIEula::Accept());
	}
	const FOrvaneAIAgentConfig& After = Module->GetConfig();
	EXPECT_EQ(After.Model, Before.Model);
	EXPECT_EQ(After.bFastMode, Before.bFastMode);
	EXPECT_EQ(After.ThinkingMode, Before.ThinkingMode);
	EXPECT_EQ(After.ThinkingBudgetTokens, Before.ThinkingBudgetTokens);
	EXPECT_EQ(After.EffortLevel, Before.EffortLevel);
	EXPECT_EQ(After.PlanEditor, Before.PlanEditor);
	EXPECT_EQ(ReadFileBytes(Utf8(FOrvaneAIModule::GetSettingsPath())), File);

	// Each refused change tells the page, with the system's own cause.
	const TArray<FString> Told = Panel.CallsOf(TEXT("onSettingsNotSaved"));
	ASSERT_EQ(Told.Num(), 5);
	const FString Cause = OrvaneAIStoredFiles::DescribeError(EFBIG);
	EXPECT_EQ(Told[0], FString::Printf(TEXT("window.onSettingsNotSaved && window.onSettingsNotSaved(\"Your settings could not be saved to %s: %s. The setting keeps its old value.\")"),
		*FOrvaneAIModule::GetSettingsPath(), *Cause));
	const TSharedPtr<FJsonObject> Status = AgentTest::ParseObject(Panel.CallText(TEXT("GetSettingsFileStatus")));
	ASSERT_TRUE(Status.IsValid());
	EXPECT_EQ(Status->GetStringField(TEXT("error")), Cause);
	EXPECT_EQ(Status->GetStringField(TEXT("problem")), TEXT(""));

	// With room again the same change goes through and clears the error.
	EXPECT_EQ(Panel.Call(TEXT("SetModel"), TEXT("[\"opus\"]")), TEXT("\"claude-opus-4-8\""));
	EXPECT_EQ(AgentTest::ParseObject(Panel.CallText(TEXT("GetSettingsFileStatus")))->GetStringField(TEXT("error")), TEXT(""));
}

TEST_F(FStoredFilesTest, TheGateAndTheKeyScreenLearnWhatCouldNotBeRead)
{
	FRecordingPanel& Panel = OpenPanel();
	WriteFileBytes(Utf8(FOrvaneAIModule::GetSettingsPath()), "{\"model\": ");
	WriteFileBytes(Utf8(OrvaneAIKeyStore::GetAnthropicKeyPath()), std::string(40, 'k'));
	FString Key;
	EXPECT_FALSE(OrvaneAIKeyStore::LoadAnthropicKey(Key));

	const TSharedPtr<FJsonObject> Settings = AgentTest::ParseObject(Panel.CallText(TEXT("GetSettingsFileStatus")));
	ASSERT_TRUE(Settings.IsValid());
	EXPECT_EQ(Settings->GetStringField(TEXT("path")), FOrvaneAIModule::GetSettingsPath());
	EXPECT_EQ(Settings->GetStringField(TEXT("problem")), TEXT("is not valid JSON"));
	EXPECT_EQ(Panel.Call(TEXT("AcceptEula")), TEXT("true"));
	const TSharedPtr<FJsonObject> After = AgentTest::ParseObject(Panel.CallText(TEXT("GetSettingsFileStatus")));
	EXPECT_EQ(After->GetStringField(TEXT("problem")), TEXT(""));
	EXPECT_EQ(After->GetStringField(TEXT("set_aside_as")), Str(CopiesOf(FOrvaneAIModule::GetSettingsPath()).at(0).string()));

	const TSharedPtr<FJsonObject> Stored = AgentTest::ParseObject(Panel.CallText(TEXT("GetStoredKeyStatus")));
	ASSERT_TRUE(Stored.IsValid());
	EXPECT_EQ(Stored->GetStringField(TEXT("path")), OrvaneAIKeyStore::GetAnthropicKeyPath());
	EXPECT_EQ(Stored->GetStringField(TEXT("problem")), TEXT("is cut short or is not a key file"));
	EXPECT_EQ(Stored->GetStringField(TEXT("set_aside_as")), Str(CopiesOf(OrvaneAIKeyStore::GetAnthropicKeyPath()).at(0).string()));
	// A key saved again is the stored key from then on: the screen has nothing more to say.
	EXPECT_EQ(Panel.Call(TEXT("SetApiKey"), TEXT("[\"sk-ant-again\"]")), TEXT("true"));
	EXPECT_EQ(Panel.CallText(TEXT("GetStoredKeyStatus")), TEXT("{}"));
}
