// edit_widget's frame: request checks, dispatch and per-operation reports, the one transaction, compile, save and
// the answer.
#include "WidgetToolsTestSupport.h"

#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "HAL/FileManager.h"
#include "Misc/Paths.h"
#include "StandIn/BlueprintCompilerSeams.h"
#include "StandIn/EditorSeams.h"
#include "Subsystems/AssetEditorSubsystem.h"
#include "UObject/Package.h"
#include "WidgetBlueprint.h"

using namespace WidgetToolsTest;

namespace
{
	// Shared fixture of the edit_widget tests. It adds an engine teardown to the common widget
	// tool fixture, so a test may create the editor engine without cleaning it up itself.
	class FEditWidgetTest : public FWidgetToolsTest
	{
	protected:
		void TearDown() override
		{
			// GEditor is a global, so an engine left behind would leak into the next test; the
			// editor_open test, for one, begins by expecting that no engine exists. The call also
			// runs after tests that never created an engine. It comes before the base teardown, so
			// the engine goes first.
			UE::StandIn::DestroyEditorEngine();
			FWidgetToolsTest::TearDown();
		}

		// Lists the field names in the order the map yields them, which is insertion order as long
		// as nothing was removed. Comparing the result with a literal list therefore pins the
		// exact set of fields and their order: an extra, missing or moved field fails the test.
		static TArray<FString> Keys(const TSharedPtr<FJsonObject>& Object)
		{
			TArray<FString> Names;
			for (const auto& Entry : Object->Values) { Names.Add(Entry.Key); }
			return Names;
		}
	};
}

TEST_F(FEditWidgetTest, RequestChecksAnswerFailureEnvelopes)
{
	UWidgetBlueprint* Menu = BuildMenu();
	MakeActorBlueprint(TEXT("BP_Actor"));
	const TCHAR* const MissingWidget = TEXT("'widget' field is required and must be a non-empty string");
	const TCHAR* const MissingOperations = TEXT("'operations' must be a non-empty array");
	const TCHAR* const DefaultSuggestion = TEXT("Check the required fields in the tool schema");
	// A valid operation that would really remove Title. Cases that carry it can fail on the widget
	// field alone, and the closing check on Title would notice if the batch had run after all.
	const TCHAR* const Operation = TEXT("[{\"action\":\"remove_widget\",\"name\":\"Title\"}]");
	// A null Suggestion means that the answer must carry no suggestions. In the last case the
	// number 5 is accepted as the text "5", so it passes the non-empty check and fails later at
	// the asset lookup, whereas null is treated like a missing field.
	const struct { FString Body; const TCHAR* Code; FString Message; const TCHAR* Suggestion; } Cases[] = {
		{ TEXT("{nope"), TEXT("INVALID_JSON"), TEXT("Request body must be valid JSON"), nullptr },
		{ FString::Printf(TEXT("{\"operations\":%s}"), Operation), TEXT("MISSING_FIELD"), MissingWidget, DefaultSuggestion },
		{ FString::Printf(TEXT("{\"widget\":\"\",\"operations\":%s}"), Operation), TEXT("MISSING_FIELD"), MissingWidget, DefaultSuggestion },
		{ FString::Printf(TEXT("{\"widget\":null,\"operations\":%s}"), Operation), TEXT("MISSING_FIELD"), MissingWidget, DefaultSuggestion },
		{ TEXT("{\"widget\":\"/Game/Tests/WBP_Menu\"}"), TEXT("MISSING_FIELD"), MissingOperations, DefaultSuggestion },
		{ TEXT("{\"widget\":\"/Game/Tests/WBP_Menu\",\"operations\":[]}"), TEXT("MISSING_FIELD"), MissingOperations, DefaultSuggestion },
		{ TEXT("{\"widget\":\"/Game/Tests/WBP_Menu\",\"operations\":{\"action\":\"remove_widget\"}}"), TEXT("MISSING_FIELD"), MissingOperations, DefaultSuggestion },
		{ FString::Printf(TEXT("{\"widget\":\"/Game/Tests/BP_Actor\",\"operations\":%s}"), Operation), TEXT("WIDGET_BLUEPRINT_NOT_FOUND"),
			TEXT("'/Game/Tests/BP_Actor' is a Blueprint but not a Widget Blueprint (UMG)"),
			TEXT("edit_widget only works on Widget Blueprints; use edit_blueprint/edit_graph for ordinary Blueprints") },
		{ FString::Printf(TEXT("{\"widget\":\"/Game/Tests/WBP_Gone\",\"operations\":%s}"), Operation), TEXT("WIDGET_BLUEPRINT_NOT_FOUND"),
			TEXT("Widget Blueprint not found: /Game/Tests/WBP_Gone"), TEXT("Use search_assets with class_filter='WidgetBlueprint' to find the correct path") },
		{ FString::Printf(TEXT("{\"widget\":5,\"operations\":%s}"), Operation), TEXT("WIDGET_BLUEPRINT_NOT_FOUND"), TEXT("Widget Blueprint not found: 5"),
			TEXT("Use search_assets with class_filter='WidgetBlueprint' to find the correct path") },
	};
	for (const auto& Case : Cases)
	{
		// The body goes in as raw text because the first case is not valid JSON and could not be
		// built as a JSON object.
		const FToolAnswer Answer = CallWithText(&FOrvaneAIModule::HandleEditWidget, Case.Body);
		EXPECT_FALSE(Answer.bSuccess) << Utf8(Case.Body);
		EXPECT_EQ(Answer.ErrorCode, Case.Code) << Utf8(Case.Body);
		EXPECT_EQ(Answer.Message, Case.Message) << Utf8(Case.Body);
		EXPECT_EQ(Answer.Suggestions, Case.Suggestion ? TArray<FString>{ Case.Suggestion } : TArray<FString>()) << Utf8(Case.Body);
	}
	EXPECT_NE(Menu->WidgetTree->FindWidget(FName(TEXT("Title"))), nullptr) << "nothing ran";
}

TEST_F(FEditWidgetTest, EachElementGetsItsOwnReportAndNoneStopsTheBatch)
{
	BuildMenu();
	// Three elements, one kind of outcome each: a number instead of an object, an object without
	// an action, and a valid add whose action is in capitals. The valid one stands last, so its
	// success shows that the failures before it did not end the batch.
	const FToolAnswer Answer = Edit(TEXT(R"([1, {"class": "TextBlock"}, {"action": "ADD_WIDGET", "class": "TextBlock", "name": "Shout", "parent": "RootCanvas"}])"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Keys(Answer.Data), (TArray<FString>{ TEXT("widget"), TEXT("operations_succeeded"), TEXT("operations_failed"), TEXT("results"), TEXT("compiled"),
		TEXT("compile_messages"), TEXT("editor_open"), TEXT("tree") }));
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("widget")), TEXT("/Game/Tests/WBP_Menu.WBP_Menu"));
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("operations_succeeded")), 1);
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("operations_failed")), 2);
	const TArray<TSharedPtr<FJsonObject>> Reports = Results(Answer);
	ASSERT_EQ(Reports.Num(), 3);
	// An element that is not an object has no action to echo, so its report leaves that field out.
	// The second element is an object, and its missing action is echoed as an empty string.
	EXPECT_EQ(Keys(Reports[0]), (TArray<FString>{ TEXT("index"), TEXT("success"), TEXT("error_code"), TEXT("message") }));
	EXPECT_EQ(Reports[0]->GetNumberField(TEXT("index")), 0);
	EXPECT_EQ(Reports[0]->GetStringField(TEXT("error_code")), TEXT("BAD_OPERATION"));
	EXPECT_EQ(Reports[0]->GetStringField(TEXT("message")), TEXT("operation is not an object"));
	EXPECT_EQ(Reports[1]->GetStringField(TEXT("action")), TEXT(""));
	EXPECT_EQ(Reports[1]->GetStringField(TEXT("error_code")), TEXT("UNKNOWN_ACTION"));
	EXPECT_EQ(Reports[1]->GetStringField(TEXT("message")), TEXT("unknown action ''"));
	// A successful add reports the widget's name and the class of the slot it received, and
	// carries neither error_code nor message.
	EXPECT_EQ(Keys(Reports[2]), (TArray<FString>{ TEXT("index"), TEXT("action"), TEXT("name"), TEXT("slot_class"), TEXT("success") }));
	EXPECT_EQ(Reports[2]->GetStringField(TEXT("action")), TEXT("ADD_WIDGET")) << "the action as the request wrote it";
	EXPECT_TRUE(Reports[2]->GetBoolField(TEXT("success")));
	EXPECT_TRUE(FindWidgetJson(Answer.Data->GetObjectField(TEXT("tree")), TEXT("Shout")));
}

TEST_F(FEditWidgetTest, AFailedOperationWrapsTheWholeSuccessEnvelopeForTheAgent)
{
	BuildMenu();
	// The failing operation sits between two good ones, so the test shows both that the earlier
	// add is kept and that the later one still runs.
	const FToolAnswer Mixed = Edit(TEXT(R"([
		{"action": "add_widget", "class": "TextBlock", "name": "First", "parent": "RootCanvas"},
		{"action": "add_widget", "class": "NotARealWidgetXyz", "parent": "RootCanvas"},
		{"action": "add_widget", "class": "TextBlock", "name": "Third", "parent": "Stack"}])"));
	// The two flags are independent: the envelope itself reports success, while the wrapper around
	// it marks a tool error because one operation failed.
	EXPECT_TRUE(Mixed.bWrappedAsToolError);
	ASSERT_TRUE(Mixed.bSuccess) << Utf8(Mixed.Raw);
	EXPECT_EQ(Mixed.Data->GetNumberField(TEXT("operations_succeeded")), 2);
	EXPECT_EQ(Mixed.Data->GetNumberField(TEXT("operations_failed")), 1);
	const TSharedPtr<FJsonObject> Tree = Mixed.Data->GetObjectField(TEXT("tree"));
	EXPECT_TRUE(FindWidgetJson(Tree, TEXT("First")));
	EXPECT_TRUE(FindWidgetJson(Tree, TEXT("Third")));
	// BuildMenu supplies four widgets (RootCanvas, Title, Stack, OkButton). First and Third bring
	// the count to 6, and the add with the unknown class leaves nothing behind.
	EXPECT_EQ(Tree->GetNumberField(TEXT("widget_count")), 6);

	// Works on the blueprint as the mixed batch left it, so First exists and can be removed. With
	// no failed operation the wrapper must not mark an error.
	const FToolAnswer Clean = Edit(TEXT(R"([{"action": "remove_widget", "name": "First"}])"));
	EXPECT_TRUE(Clean.bSuccess);
	EXPECT_FALSE(Clean.bWrappedAsToolError);
}

TEST_F(FEditWidgetTest, AnAllFailedBatchStillCompilesAndSaves)
{
	UWidgetBlueprint* Menu = BuildMenu();
	// Taken after BuildMenu and compared as a difference, so compiles done during the setup do not
	// count.
	const int32 CompilesBefore = UE::StandIn::GetCompileCount();
	const FToolAnswer Answer = Edit(TEXT(R"([{"action": "remove_widget", "name": "Nobody"}, {"action": "fly"}])"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("operations_failed")), 2);
	// Two operations, both failed, still give exactly one compile: it belongs to the batch and not
	// to the single operation.
	EXPECT_EQ(UE::StandIn::GetCompileCount(), CompilesBefore + 1);
	EXPECT_TRUE(Answer.Data->GetBoolField(TEXT("compiled")));
	EXPECT_TRUE(FPaths::FileExists(PackageFile(Menu))) << "marked as modified, so the auto-save wrote it";
	// A clean package shows that the save completed, since the file on disk and the dirty flag
	// have to agree.
	EXPECT_FALSE(Menu->GetOutermost()->IsDirty());
}

TEST_F(FEditWidgetTest, AFailedAutoSaveIsAWarningOfTheAnswer)
{
	UWidgetBlueprint* Menu = BuildMenu();
	// A folder where the package file belongs makes the save fail even for a privileged user.
	ASSERT_TRUE(IFileManager::Get().MakeDirectory(*PackageFile(Menu), /*Tree=*/true));
	// The operation fails as well, but that does not matter here: a batch without any success is
	// still saved, so the blocked path is reached. The folder has to exist before this call
	// because the save happens inside it.
	const FToolAnswer Answer = Edit(TEXT(R"([{"action": "remove_widget", "name": "Nobody"}])"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	// Searches the raw answer text, so these checks also depend on the JSON being written with a
	// space after the colon.
	EXPECT_NE(Answer.Raw.Find(TEXT("\"code\": \"AUTO_SAVE_FAILED\"")), INDEX_NONE) << Utf8(Answer.Raw);
	EXPECT_NE(Answer.Raw.Find(TEXT("\"package\": \"/Game/Tests/WBP_Menu\"")), INDEX_NONE) << Utf8(Answer.Raw);
}

TEST_F(FEditWidgetTest, CompileOutcomeAndMessagesAreReported)
{
	UWidgetBlueprint* Menu = BuildMenu();
	UE::StandIn::FForcedCompileResult Warned;
	Warned.Messages = { { EMessageSeverity::Warning, TEXT("Title is never shown") }, { EMessageSeverity::Info, TEXT("just saying") } };
	Warned.Status = BS_UpToDateWithWarnings;
	// The forced result is looked up by the blueprint's name and has to be in place before Edit,
	// which compiles as part of the call. Setting it again below replaces the warning result for
	// the same blueprint.
	UE::StandIn::SetForcedCompileResult(Menu->GetFName(), Warned);
	const FToolAnswer WithWarnings = Edit(TEXT(R"([{"action": "set_widget_property", "name": "Title", "properties": {"Text": "Hi"}}])"));
	ASSERT_TRUE(WithWarnings.bSuccess) << Utf8(WithWarnings.Raw);
	// Warnings still count as compiled. Of the statuses tried here, BS_Error is the one that turns
	// the field false.
	EXPECT_TRUE(WithWarnings.Data->GetBoolField(TEXT("compiled")));
	const TArray<TSharedPtr<FJsonValue>>& Messages = WithWarnings.Data->GetArrayField(TEXT("compile_messages"));
	ASSERT_EQ(Messages.Num(), 1) << "only errors and warnings";
	EXPECT_EQ(Messages[0]->AsObject()->GetStringField(TEXT("severity")), TEXT("warning"));
	EXPECT_EQ(Messages[0]->AsObject()->GetStringField(TEXT("message")), TEXT("Title is never shown"));

	UE::StandIn::FForcedCompileResult Broken;
	Broken.Messages = { { EMessageSeverity::Error, TEXT("Broken graph") } };
	Broken.Status = BS_Error;
	UE::StandIn::SetForcedCompileResult(Menu->GetFName(), Broken);
	const FToolAnswer WithErrors = Edit(TEXT(R"([{"action": "set_widget_property", "name": "Title", "properties": {"Text": "Ho"}}])"));
	ASSERT_TRUE(WithErrors.bSuccess) << "a failed compile is no request failure";
	EXPECT_FALSE(WithErrors.Data->GetBoolField(TEXT("compiled")));
	EXPECT_EQ(WithErrors.Data->GetArrayField(TEXT("compile_messages"))[0]->AsObject()->GetStringField(TEXT("severity")), TEXT("error"));
}

TEST_F(FEditWidgetTest, EditorOpenTellsWhetherAnEditorWasOpenAndNeverOpensOne)
{
	UWidgetBlueprint* Menu = BuildMenu();
	UWidgetBlueprint* Other = BuildMenu(TEXT("WBP_Other"));
	const FString Remove = TEXT(R"([{"action": "remove_widget", "name": "Nobody"}])");
	// Has to run before the engine is created below, as it covers the path where GEditor is not
	// available. The operation names a widget that does not exist, so the calls in this test leave
	// both trees unchanged.
	EXPECT_FALSE(Edit(Remove).Data->GetBoolField(TEXT("editor_open"))) << "no editor engine at all";

	UE::StandIn::CreateEditorEngine();
	UAssetEditorSubsystem* Editors = GEditor->GetEditorSubsystem<UAssetEditorSubsystem>();
	ASSERT_TRUE(Editors->OpenEditorForAsset(Menu));
	EXPECT_TRUE(Edit(Remove).Data->GetBoolField(TEXT("editor_open")));
	// An editor is open at this point, but for Menu. The answer has to look at the edited asset
	// and not at whether some editor is open.
	EXPECT_FALSE(Edit(Remove, TEXT("/Game/Tests/WBP_Other")).Data->GetBoolField(TEXT("editor_open")));
	// Passing false looks the editor up without focusing it. A null result shows that the edit of
	// WBP_Other did not open one as a side effect.
	EXPECT_EQ(Editors->FindEditorForAsset(Other, false), nullptr);
}

TEST_F(FEditWidgetTest, OneUndoTakesBackTheWholeBatch)
{
	UWidgetBlueprint* Menu = BuildMenu();
	// Needed before the edit, because the undo below can take back only what the engine's
	// transaction buffer recorded.
	UE::StandIn::CreateEditorEngine();
	const FToolAnswer Answer = Edit(TEXT(R"([
		{"action": "add_widget", "class": "TextBlock", "name": "Added", "parent": "Stack"},
		{"action": "reparent_widget", "name": "Title", "new_parent": "Stack"},
		{"action": "set_slot_property", "name": "OkButton", "properties": {"padding": [1, 2, 3, 4]}}])"));
	ASSERT_EQ(Answer.Data->GetNumberField(TEXT("operations_succeeded")), 3) << Utf8(Answer.Raw);
	// Traced from "RootCanvas Title Stack OkButton": Added goes behind OkButton in Stack, then
	// Title leaves the canvas and is appended behind Added.
	EXPECT_EQ(VisitOrder(Menu->WidgetTree), "RootCanvas Stack OkButton Added Title");
	// A single undo has to revert all three operations. With one transaction per operation it
	// would take back the padding alone, and the order would stay as it was after the edit.
	GEditor->UndoTransaction();
	EXPECT_EQ(VisitOrder(Menu->WidgetTree), "RootCanvas Title Stack OkButton");
	// The variable's GUID entry is stored on the blueprint and not in the widget tree, so the
	// visit order would not reveal one that the undo missed.
	EXPECT_FALSE(Menu->WidgetVariableNameToGuidMap.Contains(FName(TEXT("Added"))));
}
