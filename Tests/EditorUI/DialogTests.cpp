// The API-key window on the key store and the bug-report window with its submission to the fake backend.
#include "EditorUITestSupport.h"
#include "../Persistence/PersistenceTestSupport.h"

#include "Framework/Application/SlateApplication.h"
#include "HAL/FileManager.h"
#include "Persistence/OrvaneAIKeyStore.h"
#include "Persistence/OrvaneAISessionStorage.h"
#include "EditorUI/SOrvaneAIBugReportDialog.h"
#include "EditorUI/SOrvaneAISettingsDialog.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Input/SMultiLineEditableTextBox.h"
#include "Widgets/SWindow.h"
#include "Widgets/Text/STextBlock.h"

using namespace EditorUITest;
using UE::StandIn::FSlateTestDriver;

namespace
{
	// One fixed id links the session file the helpers write, the dialog opened for it and the
	// entries read back, so a test that writes records and opens the dialog with this id sees its
	// own records.
	const FString SessionId(TEXT("6f1d2c3b-4a59-4e8d-9c7b-0a1b2c3d4e5f"));

	/** Notes whether session files are opened for reading on the game thread while it is installed. */
	class FSessionReadThreads : public PersistenceTest::FCountingPlatformFile
	{
	public:
		IFileHandle* OpenRead(const TCHAR* Filename, bool bAllowWrite) override
		{
			// Files with other extensions pass through uncounted, so an unrelated read on the game
			// thread, a settings file for instance, does not set the flag.
			if (FString(Filename).EndsWith(TEXT(".jsonl")))
			{
				++Reads;
				bOnGameThread = bOnGameThread || IsInGameThread();
			}
			return FCountingPlatformFile::OpenRead(Filename, bAllowWrite);
		}
		// Both members are atomic because files are opened on a worker thread while the test body
		// runs on the game thread.
		std::atomic<int32> Reads{ 0 };
		std::atomic<bool> bOnGameThread{ false };
	};

	// Puts a Slate application around each test, on top of the temporary project and fake backend
	// of the base fixture. Dialogs are opened through their own OpenAsWindow, found again through
	// the application's window list and then driven by simulated typing, ticking and clicking.
	class FDialogTest : public FEditorUITest
	{
	protected:
		void SetUp() override
		{
			FEditorUITest::SetUp();
			UE::StandIn::InitializeSlateApplication();
		}
		void TearDown() override
		{
			// Mirrors SetUp: Slate goes down first, while the module is still loaded, because the
			// base TearDown unloads it.
			UE::StandIn::ShutdownSlateApplication();
			FEditorUITest::TearDown();
		}

		/** The widget of type T inside the window opened last. */
		template <typename T>
		TSharedPtr<T> FindInLastWindow(const TCHAR* TypeName) const
		{
			// Several dialogs can be open at once, since tests open new ones without closing the
			// earlier ones. Looking only in the newest window keeps an older dialog of the same
			// type from being returned.
			const TArray<TSharedRef<SWindow>>& Windows = FSlateApplication::Get().GetStandInWindows();
			if (Windows.Num() == 0) { return nullptr; }
			// TypeName has to name the same type as T. The first match wins, and a window without
			// such a widget gives null, which callers have to check.
			const TArray<TSharedRef<T>> Found = UE::StandIn::FindWidgetsOfType<T>(Windows.Last(), TypeName);
			return Found.Num() > 0 ? TSharedPtr<T>(Found[0]) : nullptr;
		}

		// Returns the first button in search order whose label matches exactly, or null. With a
		// label that every row repeats, such as "Clear", that is the button of the first row.
		static TSharedPtr<SButton> ButtonLabelled(const TSharedRef<SWidget>& Root, const FString& Label)
		{
			for (const TSharedRef<SButton>& Button : UE::StandIn::FindWidgetsOfType<SButton>(Root, TEXT("SButton")))
			{
				if (Button->GetStandInLabel().ToString() == Label) { return Button; }
			}
			return nullptr;
		}

		// A missing block reads as an empty string, so a comparison fails with a message instead
		// of dereferencing null.
		static FString TextOf(const TSharedPtr<STextBlock>& Block) { return Block.IsValid() ? Block->GetText().ToString() : FString(); }

		// Appends to the session file and never replaces it. The index field restarts at 0 on each
		// call, so a call for 3 and then one for 2 leave the indexes 0, 1, 2, 0, 1. PaddingChars
		// sets the length of the content text and with it the size of a record.
		void WriteSessionRecords(int32 Count, int32 PaddingChars = 0) const
		{
			for (int32 Index = 0; Index < Count; ++Index)
			{
				const TSharedRef<FJsonObject> Entry = MakeShared<FJsonObject>();
				Entry->SetStringField(TEXT("type"), TEXT("user"));
				Entry->SetNumberField(TEXT("index"), Index);
				Entry->SetStringField(TEXT("content"), FString::ChrN(PaddingChars, TEXT('x')));
				// A failed assertion leaves only this helper; the calling test carries on with the
				// records written so far.
				ASSERT_TRUE(FOrvaneAISessionStorage::AppendEntry(SessionId, Entry));
			}
		}

		/** Opens the bug report for the session, types the description and presses Submit. */
		TSharedPtr<SOrvaneAIBugReportDialog> SubmitReport(const FString& Description, bool bWithTelemetry, const FString& ForSession = SessionId)
		{
			SOrvaneAIBugReportDialog::OpenAsWindow(ForSession);
			const TSharedPtr<SOrvaneAIBugReportDialog> Dialog = FindInLastWindow<SOrvaneAIBugReportDialog>(TEXT("SOrvaneAIBugReportDialog"));
			// ASSERT macros return without a value and cannot be used in a function that returns
			// one, so the failure is added by hand and the caller gets null.
			if (!Dialog.IsValid()) { ADD_FAILURE() << "no dialog"; return nullptr; }
			if (bWithTelemetry) { FSlateTestDriver::SetCheckState(*Dialog->GetTelemetryCheckBox(), ECheckBoxState::Checked); }
			FSlateTestDriver::TypeText(*Dialog->GetDescriptionBox(), FText::FromString(Description));
			// Nothing is pumped after the click, so a caller can still look at the "Submitting..."
			// state before it waits for the answer.
			FSlateTestDriver::Click(*Dialog->GetSubmitButton());
			return Dialog;
		}

		// The status changes only while the game thread is pumped, so the wait pumps instead of
		// sleeping. It also ends at once if the status never was "Submitting...". The dialog must
		// be valid, as the condition dereferences it.
		void WaitForStatusOtherThanSubmitting(const TSharedPtr<SOrvaneAIBugReportDialog>& Dialog) const
		{
			ASSERT_TRUE(UE::StandIn::PumpUntil([&Dialog] { return Dialog->GetStatusText()->GetText().ToString() != TEXT("Submitting..."); }, 60.0));
		}
	};
}

// API keys ------------------------------------------------------------------------------------------------------

TEST_F(FDialogTest, KeyRowsShowStatusSaveTrimmedKeysAndClearBackToTheEnvironment)
{
	// Has to be set before the module starts, which is when the configuration picks it up. SetUp
	// has unset the key variables, so this is the only provider with a key at first.
	Environment.Set(TEXT("ANTHROPIC_API_KEY"), TEXT("sk-from-env"));
	FOrvaneAIModule& Module = StartModule();
	// Kept for a later comparison: the second row's label mentions the Codex proxy too, yet saving
	// there may change only the OpenAI key.
	const FString CodexKeyBefore = Module.GetConfig().CodexProxyKey;
	SOrvaneAISettingsDialog::OpenAsWindow();
	const TSharedPtr<SOrvaneAISettingsDialog> Dialog = FindInLastWindow<SOrvaneAISettingsDialog>(TEXT("SOrvaneAISettingsDialog"));
	ASSERT_TRUE(Dialog.IsValid());
	EXPECT_EQ(FSlateApplication::Get().GetStandInWindows().Last()->GetTitle().ToString(), TEXT("Orvane Settings"));
	const TArray<SOrvaneAISettingsDialog::FKeyProvider>& Rows = Dialog->GetProviders();
	// Asserted rather than expected, because the rows 0 to 2 are indexed from here on. Row 0 is
	// Anthropic, row 1 OpenAI and row 2 Minimax.
	ASSERT_EQ(Rows.Num(), 3);
	EXPECT_EQ(Rows[1].Label.ToString(), TEXT("OpenAI / Codex Proxy"));
	EXPECT_TRUE(Rows[1].KeyInput->GetHintText().ToString() == TEXT("Enter OpenAI / Codex Proxy key (or set OPENAI_API_KEY)"));
	EXPECT_EQ(TextOf(Rows[0].StatusText), TEXT("configured"));
	EXPECT_EQ(TextOf(Rows[1].StatusText), TEXT("not set"));

	// Blanks do nothing at all; a key with blanks around it is stored without them.
	FSlateTestDriver::TypeText(*Rows[1].KeyInput, FText::FromString(TEXT("   ")));
	// The handler takes the row's index, the same one used for Rows.
	Dialog->OnSaveClicked(1);
	EXPECT_EQ(TextOf(Rows[1].StatusText), TEXT("not set"));
	FSlateTestDriver::TypeText(*Rows[1].KeyInput, FText::FromString(TEXT("  sk-openai-new  ")));
	FSlateTestDriver::Commit(*Rows[1].KeyInput, ETextCommit::OnUserMovedFocus);
	EXPECT_TRUE(Module.GetConfig().OpenAIApiKey.IsEmpty()) << "moving the focus away saves nothing";
	FSlateTestDriver::Commit(*Rows[1].KeyInput, ETextCommit::OnEnter);
	EXPECT_EQ(Module.GetConfig().OpenAIApiKey, TEXT("sk-openai-new"));
	// After a successful save the box is emptied; the key lives on only in the configuration and
	// the store.
	EXPECT_TRUE(Rows[1].KeyInput->GetText().IsEmpty());
	EXPECT_EQ(TextOf(Rows[1].StatusText), TEXT("configured"));
	EXPECT_EQ(Module.GetConfig().CodexProxyKey, CodexKeyBefore) << "the OpenAI row leaves the Codex proxy alone";
	FString Stored;
	// Reads the store directly, since the configuration alone would not show that the key was
	// persisted. The stored text has lost the two blanks on either side.
	ASSERT_TRUE(OrvaneAIKeyStore::LoadOpenAIKey(Stored));
	EXPECT_EQ(Stored, TEXT("sk-openai-new"));

	// Three rows have a "Clear" button and the search returns the first, which belongs to row 0.
	// That row never had a stored key, so clearing falls back to the environment and the status
	// does not change.
	FSlateTestDriver::Click(*ButtonLabelled(Dialog.ToSharedRef(), TEXT("Clear")));
	EXPECT_EQ(TextOf(Rows[0].StatusText), TEXT("configured")) << "the environment's key stays";
	EXPECT_EQ(Module.GetConfig().AnthropicApiKey, TEXT("sk-from-env"));
	Dialog->OnClearClicked(1);
	EXPECT_EQ(TextOf(Rows[1].StatusText), TEXT("not set"));
	EXPECT_TRUE(Module.GetConfig().OpenAIApiKey.IsEmpty());
	// With nothing in the environment for this provider, clearing leaves no key at all: the
	// store's load now reports false.
	EXPECT_FALSE(OrvaneAIKeyStore::LoadOpenAIKey(Stored));

	// A key the store refuses: "save failed", the configuration keeps its key, the text stays in the box.
	FSlateTestDriver::TypeText(*Rows[2].KeyInput, FText::FromString(FString::ChrN(OrvaneAIKeyStore::MaxKeyBytes + 1, TEXT('k'))));
	// The letter k is one byte in UTF-8, so MaxKeyBytes + 1 of them is exactly one byte over the
	// limit.
	Dialog->OnSaveClicked(2);
	EXPECT_EQ(TextOf(Rows[2].StatusText), TEXT("save failed"));
	EXPECT_FALSE(Rows[2].KeyInput->GetText().IsEmpty());
	EXPECT_TRUE(Module.GetConfig().MinimaxApiKey.IsEmpty());
}

// Bug report ----------------------------------------------------------------------------------------------------

TEST_F(FDialogTest, SuccessfulReportSendsTheRequestOnceAndTheWindowClosesItself)
{
	StartModule();
	SignIn();
	WriteSessionRecords(3);
	Backend.Reply("/api/v1/bugs/report", 200, "{}");

	// The blanks around the description are there on purpose: the request further down must carry
	// it trimmed.
	const TSharedPtr<SOrvaneAIBugReportDialog> Dialog = SubmitReport(TEXT("  Compile crashes  "), true);
	ASSERT_TRUE(Dialog.IsValid());
	// Checked before anything is pumped, so this is the state the click itself leaves behind: the
	// status is shown and the button is locked while the request is under way.
	EXPECT_EQ(TextOf(Dialog->GetStatusText()), TEXT("Submitting..."));
	EXPECT_FALSE(Dialog->GetSubmitButton()->IsEnabled());
	WaitForStatusOtherThanSubmitting(Dialog);
	EXPECT_EQ(TextOf(Dialog->GetStatusText()), TEXT("Reported. Thank you!"));

	// Submit stays off: a second click sends nothing.
	EXPECT_FALSE(Dialog->GetSubmitButton()->IsEnabled());
	// Calls the handler directly, which a disabled button would not do, so the handler's own
	// refusal to send again is tested and not just the button state.
	Dialog->OnSubmitClicked();
	UE::StandIn::PumpGameThreadUntilIdle();
	const std::vector<OrvaneAccountTest::FReceived> Received = Backend.ReceivedOn("/api/v1/bugs/report");
	ASSERT_EQ(Received.size(), 1u);
	const OrvaneAccountTest::FReceived& Request = Received[0];
	EXPECT_EQ(Request.Method, "POST");
	EXPECT_EQ(Request.Header("Authorization"), "Bearer session-token");
	EXPECT_EQ(Request.Header("Content-Type"), "application/json");
	EXPECT_EQ(Request.Header("Accept"), "application/json");
	// SetUp unsets the bypass variable, and without it the header must be left out entirely.
	EXPECT_FALSE(Request.HasHeader("x-vercel-protection-bypass"));

	const TSharedPtr<FJsonObject> Report = AgentTest::ParseObject(Str(Request.Body));
	ASSERT_TRUE(Report.IsValid());
	TArray<FString> Keys;
	Report->Values.GetKeys(Keys);
	// Array equality also compares order, so the fields must appear in the report in just this
	// sequence.
	EXPECT_EQ(Keys, (TArray<FString>{ TEXT("machine_id"), TEXT("os"), TEXT("plugin_version"), TEXT("ue_version"), TEXT("data") }));
	EXPECT_EQ(Report->GetStringField(TEXT("plugin_version")), TEXT("1.0.0"));
	const TSharedPtr<FJsonObject> Data = Report->GetObjectField(TEXT("data"));
	EXPECT_EQ(Data->GetStringField(TEXT("description")), TEXT("Compile crashes"));
	EXPECT_EQ(Data->GetStringField(TEXT("session_id")), SessionId);
	// Three small records stay far below the size limit, so they are sent as they are, without a
	// truncation marker.
	EXPECT_EQ(Data->GetArrayField(TEXT("telemetry")).Num(), 3);

	// Two seconds later the window asks to be closed.
	ASSERT_TRUE(UE::StandIn::PumpUntil([] { return FSlateApplication::Get().GetStandInWindows().Num() == 0; }, 60.0));
}

TEST_F(FDialogTest, BackendAnswersAndMissingSignInShowTheirMessagesAndLeaveSubmitUsable)
{
	StartModule();
	// No SignIn has run yet. The refusal is expected directly after the click, with no waiting,
	// because it is decided before any request is made.
	const TSharedPtr<SOrvaneAIBugReportDialog> NotSignedIn = SubmitReport(TEXT("x"), false);
	EXPECT_EQ(TextOf(NotSignedIn->GetStatusText()), TEXT("You must be signed in to submit a bug report."));
	EXPECT_TRUE(NotSignedIn->GetSubmitButton()->IsEnabled());
	EXPECT_TRUE(Backend.Received().empty());

	SignIn();
	// Set only now, after the refused attempt; the first request that reaches the backend must
	// already carry it as a header.
	Environment.Set(TEXT("ORVANE_VERCEL_BYPASS"), TEXT("bypass-secret"));
	struct FCase { int Status; std::string Body; const TCHAR* Expected; };
	// An error text in the JSON answer is shown as it is. A body that is not JSON, or an empty
	// error text, falls back to the status code: 400 with an empty error gives "Failed: HTTP 400".
	// The 204 case shows that success goes by the status and needs no body.
	for (const FCase& Case : { FCase{ 403, "{\"error\":\"Account suspended\"}", TEXT("Failed: Account suspended") }, FCase{ 500, "<html>oops</html>", TEXT("Failed: HTTP 500") },
		FCase{ 400, "{\"error\":\"\"}", TEXT("Failed: HTTP 400") }, FCase{ 204, "", TEXT("Reported. Thank you!") } })
	{
		Backend.Reply("/api/v1/bugs/report", Case.Status, Case.Body);
		// Reports for no session, so the body must lack both session_id and telemetry, as checked
		// after the loop.
		const TSharedPtr<SOrvaneAIBugReportDialog> Dialog = SubmitReport(TEXT("It broke"), false, FString());
		WaitForStatusOtherThanSubmitting(Dialog);
		EXPECT_EQ(TextOf(Dialog->GetStatusText()), FString(Case.Expected)) << Case.Status;
		// Submit comes back after a failure so that the user can try again; only the 204 case
		// leaves it off.
		EXPECT_EQ(Dialog->GetSubmitButton()->IsEnabled(), Case.Status != 204) << Case.Status;
	}
	const std::vector<OrvaneAccountTest::FReceived> Received = Backend.ReceivedOn("/api/v1/bugs/report");
	// One request for each of the four cases; the attempt without a sign-in adds none.
	ASSERT_EQ(Received.size(), 4u);
	EXPECT_EQ(Received[0].Header("x-vercel-protection-bypass"), "bypass-secret");
	const TSharedPtr<FJsonObject> Data = AgentTest::ParseObject(Str(Received[0].Body))->GetObjectField(TEXT("data"));
	EXPECT_FALSE(Data->HasField(TEXT("session_id")));
	EXPECT_FALSE(Data->HasField(TEXT("telemetry")));

	// No backend at all, or an address whose user info hides the host curl would reach: a network failure.
	for (const FString& Url : { FString::Printf(TEXT("http://127.0.0.1:%d"), OrvaneAITest::FreeLoopbackPort()), TEXT("http://localhost\\@") + Backend.BaseUrl().RightChop(7) })
	{
		Environment.Set(TEXT("ORVANE_BACKEND_URL"), Url);
		SignIn(); // the stored session belongs to a backend address
		const TSharedPtr<SOrvaneAIBugReportDialog> Offline = SubmitReport(TEXT("It broke"), false);
		WaitForStatusOtherThanSubmitting(Offline);
		EXPECT_EQ(TextOf(Offline->GetStatusText()), TEXT("Failed: network error. Please try again.")) << Utf8(Url);
	}
	// The second address ends in the fake backend's own host and port, behind the @. A client that
	// took that part for the host would deliver a fifth report, so the count has to stay at 4.
	EXPECT_EQ(Backend.ReceivedOn("/api/v1/bugs/report").size(), 4u) << "the hidden host got the report";
}

TEST_F(FDialogTest, DescriptionChecksCounterAndTelemetryPreview)
{
	StartModule();
	SignIn();
	WriteSessionRecords(3);
	SOrvaneAIBugReportDialog::OpenAsWindow(SessionId);
	const TSharedPtr<SOrvaneAIBugReportDialog> Dialog = FindInLastWindow<SOrvaneAIBugReportDialog>(TEXT("SOrvaneAIBugReportDialog"));
	ASSERT_TRUE(Dialog.IsValid());

	FSlateTestDriver::TypeText(*Dialog->GetDescriptionBox(), FText::FromString(TEXT("   ")));
	// Blanks alone count as no description, because the text is trimmed before it is checked.
	Dialog->OnSubmitClicked();
	EXPECT_EQ(TextOf(Dialog->GetStatusText()), TEXT("Please enter a description."));
	// One character over the limit of 10000, the smallest length that is refused. Typing replaces
	// the earlier text, so the blanks are gone.
	FSlateTestDriver::TypeText(*Dialog->GetDescriptionBox(), FText::FromString(FString::ChrN(10001, TEXT('a'))));
	Dialog->OnSubmitClicked();
	EXPECT_EQ(TextOf(Dialog->GetStatusText()), TEXT("Description is too long (10001 / 10000). Please shorten."));
	FSlateTestDriver::TypeText(*Dialog->GetDescriptionBox(), FText::FromString(FString::ChrN(9999, TEXT('a')) + TEXT("     ")));
	// The counter shows the raw length, blanks included: 9999 + 5 = 10004, although the trimmed
	// text would be within the limit.
	EXPECT_EQ(TextOf(Dialog->GetCharCounterText()), TEXT("10004 / 10000"));
	EXPECT_TRUE(Backend.Received().empty());

	// The preview measures the session once: later records do not change it.
	const FString ArrayText = SOrvaneAIBugReportDialog::JsonArrayToString([] {
		// Rebuilds the array from the stored entries, so that the expected size comes from the
		// same serialisation and not from a fixed number.
		TArray<TSharedPtr<FJsonValue>> Values;
		for (const TSharedPtr<FJsonObject>& Entry : FOrvaneAISessionStorage::LoadAllEntries(SessionId)) { Values.Add(MakeShared<FJsonValueObject>(Entry)); }
		return Values; }());
	FSlateTestDriver::SetCheckState(*Dialog->GetTelemetryCheckBox(), ECheckBoxState::Checked);
	// The size counts characters of the array text divided by 1024, to one decimal: 1536
	// characters would read as 1.5 KB.
	const FString Expected = FString::Printf(TEXT("3 entries, ~%.1f KB"), ArrayText.Len() / 1024.0);
	EXPECT_EQ(TextOf(Dialog->GetTelemetryPreviewText()), Expected);
	// The file now holds five records. Unticking and ticking the box again must still show the
	// three measured the first time.
	WriteSessionRecords(2);
	FSlateTestDriver::SetCheckState(*Dialog->GetTelemetryCheckBox(), ECheckBoxState::Unchecked);
	EXPECT_EQ(Dialog->GetTelemetryPreviewText()->GetVisibility(), EVisibility::Collapsed);
	FSlateTestDriver::SetCheckState(*Dialog->GetTelemetryCheckBox(), ECheckBoxState::Checked);
	EXPECT_EQ(TextOf(Dialog->GetTelemetryPreviewText()), Expected);

	// Without a session the box is off and says so.
	SOrvaneAIBugReportDialog::OpenAsWindow(FString());
	const TSharedPtr<SOrvaneAIBugReportDialog> NoSession = FindInLastWindow<SOrvaneAIBugReportDialog>(TEXT("SOrvaneAIBugReportDialog"));
	EXPECT_FALSE(NoSession->GetTelemetryCheckBox()->IsEnabled());
	// Searches inside the check box only, so the label found is its own content and not another
	// text of the dialog.
	const TArray<TSharedRef<STextBlock>> Labels = UE::StandIn::FindWidgetsOfType<STextBlock>(NoSession->GetTelemetryCheckBox().ToSharedRef(), TEXT("STextBlock"));
	ASSERT_EQ(Labels.Num(), 1);
	EXPECT_EQ(Labels[0]->GetText().ToString(), TEXT("Include current session telemetry (no active session)"));
}

TEST_F(FDialogTest, OversizedTelemetryDropsTheOldestRecordsInBlocksAndEndsWithAMarker)
{
	StartModule();
	// 100 records whose array text is about 2.5 times the limit.
	WriteSessionRecords(100, SOrvaneAIBugReportDialog::MaxTelemetryLength / 40);
	// Called directly to get a reference result; the submission below must send the same number of
	// elements and the same dropped count.
	const TArray<TSharedPtr<FJsonValue>> Telemetry = SOrvaneAIBugReportDialog::BuildTelemetry(SessionId);
	// There must be the marker and at least one kept record, because both ends of the array are
	// read below.
	ASSERT_GT(Telemetry.Num(), 1);
	const TSharedPtr<FJsonObject> Marker = Telemetry.Last()->AsObject();
	EXPECT_TRUE(Marker->GetBoolField(TEXT("_truncated")));
	const int32 Dropped = (int32)Marker->GetNumberField(TEXT("dropped_count"));
	// Records go in blocks of 32. Each has padding of a fortieth of the limit, so after one block
	// the 68 left still hold 1.7 times the limit in padding, while after two the 36 left hold 0.9
	// times.
	EXPECT_EQ(Dropped % 32, 0);
	// The marker is an element too, hence the minus one: dropped and kept records together give
	// the 100 written.
	EXPECT_EQ(Dropped + Telemetry.Num() - 1, 100);
	TArray<TSharedPtr<FJsonValue>> Kept = Telemetry;
	// The marker is taken off first, as the limit is checked on the records alone.
	Kept.Pop();
	EXPECT_LE(SOrvaneAIBugReportDialog::JsonArrayToString(Kept).Len(), SOrvaneAIBugReportDialog::MaxTelemetryLength);
	// Indexes start at 0, so the first record kept has an index equal to the number dropped before
	// it.
	EXPECT_EQ((int32)Kept[0]->AsObject()->GetNumberField(TEXT("index")), Dropped) << "the oldest records go first";

	// Submitted, the same trimming runs on a worker: the game thread never reads the session.
	SignIn();
	Backend.Reply("/api/v1/bugs/report", 200, "{}");
	SOrvaneAIBugReportDialog::OpenAsWindow(SessionId);
	const TSharedPtr<SOrvaneAIBugReportDialog> Dialog = FindInLastWindow<SOrvaneAIBugReportDialog>(TEXT("SOrvaneAIBugReportDialog"));
	ASSERT_TRUE(Dialog.IsValid());
	FSlateTestDriver::SetCheckState(*Dialog->GetTelemetryCheckBox(), ECheckBoxState::Checked); // the preview reads it here
	FSlateTestDriver::TypeText(*Dialog->GetDescriptionBox(), FText::FromString(TEXT("Long session")));
	{
		// Installed only after the box was ticked, since the preview reads the session on the game
		// thread and would set the flag. The scope removes it again once the report is through.
		FSessionReadThreads Reads;
		FSlateTestDriver::Click(*Dialog->GetSubmitButton());
		WaitForStatusOtherThanSubmitting(Dialog);
		// Shows that the recorder saw the session being read at all; without this, the flag
		// staying false would prove nothing.
		EXPECT_GT(Reads.Reads.load(), 0);
		EXPECT_FALSE(Reads.bOnGameThread.load()) << "the game thread read the session";
	}
	EXPECT_EQ(TextOf(Dialog->GetStatusText()), TEXT("Reported. Thank you!"));
	const std::vector<OrvaneAccountTest::FReceived> Received = Backend.ReceivedOn("/api/v1/bugs/report");
	ASSERT_EQ(Received.size(), 1u);
	const TArray<TSharedPtr<FJsonValue>> Sent = AgentTest::ParseObject(Str(Received[0].Body))->GetObjectField(TEXT("data"))->GetArrayField(TEXT("telemetry"));
	ASSERT_EQ(Sent.Num(), Telemetry.Num());
	EXPECT_EQ((int32)Sent.Last()->AsObject()->GetNumberField(TEXT("dropped_count")), Dropped);
}

TEST_F(FDialogTest, TelemetryOfAnEmptySessionAndOfANewestRecordBeyondTheLimit)
{
	StartModule();
	// Elements is the expected array length, marker included. Dropped is the marker's count, or -1
	// when no marker is expected.
	struct FCase { const char* Name; TFunction<void()> Write; int32 Elements; int32 Dropped; };
	const FCase Cases[] = {
		{ "missing session file", [] {}, 0, -1 },
		{ "empty session file", [] { UE::StandIn::Test::WriteFileBytes(Utf8(FOrvaneAISessionStorage::GetSessionFilePath(SessionId)), ""); }, 0, -1 },
		{ "the newest record alone is over the limit", [this] { WriteSessionRecords(3, 10); WriteSessionRecords(1, SOrvaneAIBugReportDialog::MaxTelemetryLength + 1); }, 1, 4 },
	};
	for (const FCase& Case : Cases)
	{
		// Writing appends, so each case starts by deleting the file of the one before. The flags
		// accept a file that is not there and keep the deletion quiet.
		IFileManager::Get().Delete(*FOrvaneAISessionStorage::GetSessionFilePath(SessionId), false, true, true);
		Case.Write();
		const TArray<TSharedPtr<FJsonValue>> Telemetry = SOrvaneAIBugReportDialog::BuildTelemetry(SessionId);
		ASSERT_EQ(Telemetry.Num(), Case.Elements) << Case.Name;
		// These cases expect an empty array, which has no first element to look at.
		if (Case.Dropped < 0) { continue; }
		EXPECT_TRUE(Telemetry[0]->AsObject()->GetBoolField(TEXT("_truncated"))) << Case.Name << ": only the marker is left";
		// Removal starts at the oldest record, so the three small ones go before the oversized
		// newest one, and then that one as well: 3 + 1 = 4 dropped, with only the marker left.
		EXPECT_EQ((int32)Telemetry[0]->AsObject()->GetNumberField(TEXT("dropped_count")), Case.Dropped) << Case.Name;
	}
}

TEST_F(FDialogTest, AReportGoesToOneSlashBehindABackendAddressEndingInASlashAndArrivesAfterItsWindowClosed)
{
	StartModule();
	// SetUp stored the address without the slash; this variant must still lead to the same path on
	// the backend.
	Environment.Set(TEXT("ORVANE_BACKEND_URL"), Backend.BaseUrl() + TEXT("/"));
	SignIn(); // the stored session belongs to the backend address in use
	Backend.Reply("/api/v1/bugs/report", 200, "{}");
	// The file exists but is empty, so telemetry is requested and there is nothing to put into it.
	UE::StandIn::Test::WriteFileBytes(Utf8(FOrvaneAISessionStorage::GetSessionFilePath(SessionId)), "");

	TSharedPtr<SOrvaneAIBugReportDialog> Dialog = SubmitReport(TEXT("Closed too soon"), true);
	ASSERT_TRUE(Dialog.IsValid());
	// Closes the window right after the click, without pumping in between, so the answer has yet
	// to be handled.
	FSlateApplication::Get().RequestDestroyWindow(FSlateApplication::Get().GetStandInWindows().Last());
	// Drops the test's own reference too; otherwise it would keep the dialog alive and the case of
	// an answer without a dialog would not arise.
	Dialog.Reset();
	ASSERT_TRUE(UE::StandIn::PumpUntil([this] { return !Backend.ReceivedOn("/api/v1/bugs/report").empty(); }, 30.0));
	FPlatformProcess::Sleep(0.2f); // the answer reaches a window that is gone
	// Runs whatever the answer has queued for the game thread, now that the dialog's window is
	// gone.
	UE::StandIn::PumpGameThreadUntilIdle();

	EXPECT_TRUE(FSlateApplication::Get().GetStandInWindows().IsEmpty());
	const std::vector<OrvaneAccountTest::FReceived> Received = Backend.ReceivedOn("/api/v1/bugs/report");
	ASSERT_EQ(Received.size(), 1u) << "no double slash: the backend saw the path it serves";
	const TSharedPtr<FJsonObject> Data = AgentTest::ParseObject(Str(Received[0].Body))->GetObjectField(TEXT("data"));
	// The field is present but empty, unlike in a report sent without telemetry, where it is
	// missing.
	EXPECT_EQ(Data->GetArrayField(TEXT("telemetry")).Num(), 0) << "an empty session sends an empty list without a marker";
}
