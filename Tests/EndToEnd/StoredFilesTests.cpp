// The user's own files as the real host meets them: damaged, linked, too large or in the way. Each is set aside
// beside itself before anything replaces it, the page can say which file and why, nothing is lost, and what the
// user does next (accepting, saving a key, saving tabs) still reads back the same after a restart. A write that
// fails answers as failed: a setting keeps its old value, a run whose conversation could not be saved says so.
#include "FakeResponsesServer.h"
#include "TestSupport.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace EndToEnd;
using UE::StandIn::Test::ReadFileBytes;
using UE::StandIn::Test::WriteFileBytes;

namespace
{
	namespace fs = std::filesystem;

	/** The entries "<name>.bad-..." beside Path. */
	std::vector<std::string> CopiesOf(const std::string& Path)
	{
		std::vector<std::string> Copies;
		std::error_code Ignored;
		const fs::path File(Path);
		for (const fs::directory_entry& Entry : fs::directory_iterator(File.parent_path(), Ignored))
		{
			if (Entry.path().filename().string().rfind(File.filename().string() + ".bad-", 0) == 0) { Copies.push_back(Entry.path().string()); }
		}
		return Copies;
	}

	/** A host in browser mode whose HOME and project hold the files a test put there before it started. */
	class FStoredFilesEndToEndTest : public FEndToEndTest
	{
	protected:
		void BeforeStart() override
		{
			Host.AddArgument("--browser");
			Prepare();
		}
		virtual void Prepare() {}

		std::string SettingsPath() const { return Host.HomeDir() + "/.orvane/settings.json"; }

		/** The result of a bridge call as the page gets it: JSON text ("false", "\"text\""; empty for none). */
		std::string Panel(const std::string& Function, const std::string& Args = "[]") const
		{
			const FAnswer Answer = Host.CallPanel(Function, Args);
			if (Answer.Status != 200 || !Answer.Json->IsObject() || !(*Answer.Json)["ok"].IsTrue()) { return "call failed: " + Answer.Body; }
			// The return value as JSON text ("" for a function that returns nothing).
			if (!Answer.Json->HasMember("value")) { return std::string(); }
			rapidjson::StringBuffer Text;
			rapidjson::Writer<rapidjson::StringBuffer> Writer(Text);
			(*Answer.Json)["value"].Accept(Writer);
			return Text.GetString();
		}

		/** A bridge function's string answer that is itself JSON text (the status functions). */
		rapidjson::Document PanelJson(const std::string& Function) const
		{
			rapidjson::Document Result;
			rapidjson::Document Document;
			Result.Parse(Panel(Function).c_str());
			if (Result.IsString()) { Document.Parse(Result.GetString()); }
			return Document;
		}
	};

	class FCutSettingsEndToEndTest : public FStoredFilesEndToEndTest
	{
	protected:
		void Prepare() override { WriteFileBytes(SettingsPath(), Cut); }
		const std::string Cut = R"({"model": "claude-opus-4-8", "eula_accepted_version": "2026-05)";
	};

	class FLinkedSettingsEndToEndTest : public FStoredFilesEndToEndTest
	{
	protected:
		void Prepare() override
		{
			WriteFileBytes(Elsewhere(), Kept);
			fs::create_directories(fs::path(SettingsPath()).parent_path());
			fs::create_symlink(Elsewhere(), SettingsPath());
		}
		std::string Elsewhere() const { return Host.HomeDir() + "/dotfiles/orvane-settings.json"; }
		const std::string Kept = R"({"model": "claude-opus-4-8", "fast_mode": true})";
	};

	class FUnreadableKeyEndToEndTest : public FStoredFilesEndToEndTest
	{
	protected:
		void Prepare() override
		{
			Host.SetEnvironment("ORVANEAI_EVAL_MODEL", "gpt-5.4");
			WriteFileBytes(KeyPath(), Damaged);
		}
		std::string KeyPath() const { return Host.HomeDir() + "/.orvane/openai_key.enc"; }
		const std::string Damaged = "ZRQ1" + std::string(48, '\x5a');
	};

	class FDamagedProjectFilesEndToEndTest : public FStoredFilesEndToEndTest
	{
	protected:
		void Prepare() override
		{
			WriteFileBytes(ReviewPath(), R"({"sessions": {"s1": {"blueprint": "/Game/Blueprints/BP_Door", "has_pen)");
			WriteFileBytes(TabsPath(), R"(["s1"])");
		}
		std::string ReviewPath() const { return Host.ProjectDir() + "/Saved/OrvaneAI/diff_state.json"; }
		std::string TabsPath() const { return Host.ProjectDir() + "/Saved/OrvaneAI/tabs.json"; }
	};

	/** A run of the agent route whose session file has a folder in its place. */
	class FUnsavedConversationEndToEndTest : public FAgentEndToEndTest
	{
	protected:
		FUnsavedConversationEndToEndTest() : FAgentEndToEndTest({ TextReply("Done, though nothing was recorded.") }) {}
		void BeforeStart() override
		{
			FAgentEndToEndTest::BeforeStart();
			fs::create_directories(SessionFile());
		}
		std::string SessionFile() const { return Host.ProjectDir() + "/Saved/OrvaneAI/sessions/" + SessionId + ".jsonl"; }
		const std::string SessionId = "0b6e3a52-4f0e-4c37-9d55-7e9f1c2a0d11";
	};
}

TEST_F(FCutSettingsEndToEndTest, TheGateNamesTheFileAcceptingSetsItAsideAndTheAgreementSurvivesARestart)
{
	EXPECT_EQ(Panel("IsEulaAccepted"), "false");
	const rapidjson::Document Status = PanelJson("GetSettingsFileStatus");
	ASSERT_TRUE(Status.IsObject());
	EXPECT_EQ(std::string(Status["path"].GetString()), SettingsPath());
	EXPECT_EQ(std::string(Status["problem"].GetString()), "is not valid JSON");
	EXPECT_NE(Host.Log().find("Could not read settings.json: " + SettingsPath() + " is not valid JSON"), std::string::npos) << Host.Log();
	EXPECT_EQ(ReadFileBytes(SettingsPath()), Cut) << "reading it changes nothing";

	EXPECT_EQ(Panel("AcceptEula"), "true");
	const std::vector<std::string> Copies = CopiesOf(SettingsPath());
	ASSERT_EQ(Copies.size(), 1u);
	EXPECT_EQ(ReadFileBytes(Copies[0]), Cut);
	EXPECT_EQ(std::string(PanelJson("GetSettingsFileStatus")["set_aside_as"].GetString()), Copies[0]);
	EXPECT_NE(Host.Log().find(SettingsPath() + " is not valid JSON; kept it as " + Copies[0]), std::string::npos) << Host.Log();

	ASSERT_TRUE(Host.Restart()) << Host.Output();
	EXPECT_EQ(Panel("IsEulaAccepted"), "true");
	EXPECT_EQ(std::string(PanelJson("GetSettingsFileStatus")["problem"].GetString()), "");
	EXPECT_EQ(CopiesOf(SettingsPath()).size(), 1u);
}

TEST_F(FLinkedSettingsEndToEndTest, ALinkedSettingsFileIsReplacedTheAgreementStoredAndTheLinkKept)
{
	EXPECT_EQ(Panel("IsEulaAccepted"), "false");
	EXPECT_EQ(std::string(PanelJson("GetSettingsFileStatus")["problem"].GetString()), "is a link, and files here are never read through a link");
	EXPECT_EQ(Panel("AcceptEula"), "true");
	EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(SettingsPath())));
	const std::vector<std::string> Copies = CopiesOf(SettingsPath());
	ASSERT_EQ(Copies.size(), 1u);
	EXPECT_EQ(fs::read_symlink(Copies[0]).string(), Elsewhere());
	EXPECT_EQ(ReadFileBytes(Elsewhere()), Kept) << "nothing was written through the link";

	ASSERT_TRUE(Host.Restart()) << Host.Output();
	EXPECT_EQ(Panel("IsEulaAccepted"), "true");
	EXPECT_EQ(ReadFileBytes(Elsewhere()), Kept);
}

TEST_F(FStoredFilesEndToEndTest, ASettingTheFileCannotHoldKeepsItsOldValueAcrossARestart)
{
	EXPECT_EQ(Panel("SetPlanEditor", R"(["kate"])"), "");
	const std::string Saved = ReadFileBytes(SettingsPath());
	// More than the settings file may hold: it would not be read back, so it is not written.
	const std::string Huge = std::string(17 * 1024 * 1024, 'e');
	EXPECT_EQ(Panel("SetPlanEditor", "[" + Quote(Huge) + "]"), "");
	EXPECT_EQ(Panel("GetPlanEditor"), R"("kate")");
	EXPECT_EQ(std::string(PanelJson("GetSettingsFileStatus")["error"].GetString()), "it would be larger than 16 MiB");
	EXPECT_EQ(ReadFileBytes(SettingsPath()), Saved);

	ASSERT_TRUE(Host.Restart()) << Host.Output();
	EXPECT_EQ(Panel("GetPlanEditor"), R"("kate")");
}

TEST_F(FUnreadableKeyEndToEndTest, TheKeyScreenSaysWhyTheKeyIsGoneAndANewKeyReadsBackAfterARestart)
{
	EXPECT_EQ(Panel("HasApiKey"), "false");
	const rapidjson::Document Status = PanelJson("GetStoredKeyStatus");
	ASSERT_TRUE(Status.IsObject() && Status.HasMember("problem")) << Panel("GetStoredKeyStatus");
	EXPECT_EQ(std::string(Status["path"].GetString()), KeyPath());
	EXPECT_EQ(std::string(Status["problem"].GetString()), "does not open for this user and provider (it was saved by another user, for another provider, or it is damaged)");
	const std::vector<std::string> Copies = CopiesOf(KeyPath());
	ASSERT_EQ(Copies.size(), 1u);
	EXPECT_EQ(std::string(Status["set_aside_as"].GetString()), Copies[0]);
	EXPECT_EQ(ReadFileBytes(Copies[0]), Damaged);

	EXPECT_EQ(Panel("SetApiKey", R"(["sk-e2e-saved-again"])"), "true");
	EXPECT_EQ(Panel("GetStoredKeyStatus"), R"("{}")");
	ASSERT_TRUE(Host.Restart()) << Host.Output();
	EXPECT_EQ(Panel("HasApiKey"), "true");
	EXPECT_EQ(Panel("GetStoredKeyStatus"), R"("{}")");
	EXPECT_EQ(CopiesOf(KeyPath()).size(), 1u);
}

TEST_F(FDamagedProjectFilesEndToEndTest, ReviewAndTabStatesThatCannotBeReadAreKeptAndTheNewOnesReadBack)
{
	// The review state is read at start-up, the tab state when the page asks for it.
	const std::vector<std::string> Reviews = CopiesOf(ReviewPath());
	ASSERT_EQ(Reviews.size(), 1u);
	EXPECT_FALSE(fs::exists(ReviewPath()));
	EXPECT_NE(Host.Log().find(ReviewPath() + " is not valid JSON; kept it as " + Reviews[0]), std::string::npos) << Host.Log();

	EXPECT_EQ(Panel("LoadTabState"), R"("")");
	const std::vector<std::string> Tabs = CopiesOf(TabsPath());
	ASSERT_EQ(Tabs.size(), 1u);
	EXPECT_EQ(ReadFileBytes(Tabs[0]), R"(["s1"])");
	EXPECT_EQ(Panel("SaveTabState", R"(["{\"session\":\"s2\"}"])"), "");

	ASSERT_TRUE(Host.Restart()) << Host.Output();
	EXPECT_EQ(Panel("LoadTabState"), R"("{\"session\":\"s2\"}")");
	EXPECT_EQ(CopiesOf(ReviewPath()).size(), 1u);
	EXPECT_EQ(CopiesOf(TabsPath()).size(), 1u);
}

TEST_F(FUnsavedConversationEndToEndTest, ARunWhoseConversationCannotBeSavedEndsWithAWarning)
{
	const FAnswer Run = Host.Call("agent/run", R"({"input":"Say something","session_id":")" + SessionId + R"("})");
	ASSERT_EQ(Run.Status, 200) << Run.Body;
	EXPECT_NE(Run.Body.find("Done, though nothing was recorded."), std::string::npos) << Run.Body;
	const std::string Expected = "this conversation could not be saved: the session file " + SessionFile() + " cannot be written (Is a directory)";
	const size_t Warning = Run.Body.find(Expected);
	ASSERT_NE(Warning, std::string::npos) << Run.Body;
	EXPECT_LT(Warning, Run.Body.find("event: done")) << "the run ends with it";
	EXPECT_TRUE(fs::is_directory(SessionFile())) << "what stood in the way is left alone";
}
