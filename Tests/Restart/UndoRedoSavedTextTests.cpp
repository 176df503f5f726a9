// Undo and redo of every tool that changes an asset of the sample project, held to the saved text: the package
// saved before the request, after it, after an undo (the text from before, byte for byte) and after a redo (the
// text from after); undone once more, the same request succeeds again.
#include "RestartTestSupport.h"

#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Misc/FileHelper.h"
#include "Misc/PackageName.h"
#include "UObject/Package.h"
#include "UObject/SavePackage.h"

using namespace RestartTest;

namespace
{
	// One request to undo and redo. Package must be the asset that Body changes, since only its
	// saved text is compared.
	struct FUndoRow
	{
		// Only labels the failure messages; several rows share a handler and differ in the
		// operation they send.
		const TCHAR* Name;
		FOrvaneAIModule::FToolHandler Handler;
		/** The package the request changes. */
		const TCHAR* Package;
		// The complete JSON request. It is sent twice per row, so it must be able to succeed again
		// once its first run has been undone.
		const TCHAR* Body;
	};

	const TCHAR* const Door = TEXT("/Game/Blueprints/BP_Door");

	class FUndoRedoTest : public FRestartTest
	{
	protected:
		/** The package saved as the tools save it, and the file's text. */
		FString SavedText(const FString& PackageName)
		{
			// Builds the full object path, for example /Game/Blueprints/BP_Door.BP_Door. An asset
			// already in memory is returned as it is, so the save below writes its current state
			// and not what the file held before.
			UObject* Asset = StaticLoadObject(UObject::StaticClass(), nullptr, *(PackageName + TEXT(".") + FPackageName::GetShortName(PackageName)));
			UPackage* Package = Asset ? Asset->GetOutermost() : nullptr;
			if (!Package)
			{
				// Does not stop the test by itself; the caller goes on with empty text.
				ADD_FAILURE() << "no package " << Utf8(PackageName);
				return FString();
			}
			const FString File = FileOf(PackageName);
			// Overwrites the package file in the temporary project. After each call the file holds
			// the state just compared, which is also what FilesNamingTransientObjects then reads.
			EXPECT_TRUE(UPackage::SavePackage(Package, Asset, *File, FSavePackageArgs())) << Utf8(PackageName);
			FString Text;
			FFileHelper::LoadFileToString(Text, *File);
			return Text;
		}

		/** The answer succeeded, and so did every operation it reports on. */
		static ::testing::AssertionResult Succeeded(const FToolAnswer& Answer)
		{
			if (!Answer.bSuccess) { return ::testing::AssertionFailure() << Utf8(Answer.Raw); }
			// Starts as true, so an answer whose data has no "success" field counts as a success.
			// A batch can be answered successfully and still carry "success": false in its data
			// when an operation failed; that fails here.
			bool bSuccess = true;
			if (Answer.Data.IsValid() && Answer.Data->TryGetBoolField(TEXT("success"), bSuccess) && !bSuccess) { return ::testing::AssertionFailure() << Utf8(Answer.Raw); }
			return ::testing::AssertionSuccess();
		}

		/** The first line where two texts differ, for the failure message. */
		static std::string FirstDifference(const FString& Expected, const FString& Actual)
		{
			// Passing false keeps blank lines, so the reported number matches the line in the
			// file.
			TArray<FString> A, B;
			Expected.ParseIntoArrayLines(A, false);
			Actual.ParseIntoArrayLines(B, false);
			for (int32 Line = 0; Line < FMath::Max(A.Num(), B.Num()); ++Line)
			{
				const FString Left = A.IsValidIndex(Line) ? A[Line] : TEXT("<none>");
				const FString Right = B.IsValidIndex(Line) ? B[Line] : TEXT("<none>");
				if (Left != Right) { return "line " + std::to_string(Line + 1) + "\nexpected: " + Utf8(Left) + "\nactual:   " + Utf8(Right); }
			}
			// Reached for texts that differ only in their line endings, which the split removes.
			return "the same lines";
		}
	};
}

// All rows share one session without a restart, so each must leave the assets and the undo history
// ready for the next. A failing ASSERT ends the whole test, including the rows not yet run.
TEST_F(FUndoRedoTest, EveryWriteToolUndoesAndRedoesToTheSavedText)
{
	// The bodies rely on names in the sample, such as K2Node_CallFunction_0 or ToggleDoor. In
	// inject_t3d the text is escaped twice, once for C++ and once for JSON: \\\" in the source
	// reaches the tool as a plain quote, and \\n as a line break.
	const FUndoRow Rows[] = {
		{ TEXT("inject_t3d"), &FOrvaneAIModule::HandleInjectT3D, Door, TEXT("{\"blueprint\":\"/Game/Blueprints/BP_Door\",\"t3d\":\"Begin Object Class=/Script/BlueprintGraph.K2Node_CallFunction Name=\\\"Hello\\\"\\n")
			TEXT("   FunctionReference=(MemberParent=\\\"/Script/CoreUObject.Class'/Script/Engine.KismetSystemLibrary'\\\",MemberName=\\\"PrintString\\\")\\nEnd Object\\n\"}") },
		{ TEXT("edit_graph"), &FOrvaneAIModule::HandleEditGraph, Door, TEXT("{\"blueprint\":\"/Game/Blueprints/BP_Door\",\"operations\":[")
			TEXT("{\"action\":\"set_pin_default\",\"node\":\"K2Node_CallFunction_0\",\"pin\":\"InString\",\"value\":\"Knock\"},")
			TEXT("{\"action\":\"set_node_property\",\"node\":\"K2Node_CallFunction_0\",\"property\":\"NodeComment\",\"value\":\"note\"}]}") },
		{ TEXT("insert_node"), &FOrvaneAIModule::HandleInsertNode, Door, TEXT("{\"blueprint\":\"/Game/Blueprints/BP_Door\",\"node\":\"Branch\"}") },
		{ TEXT("layout_graph"), &FOrvaneAIModule::HandleLayoutGraph, Door, TEXT("{\"blueprint\":\"/Game/Blueprints/BP_Door\"}") },
		{ TEXT("add_variable"), &FOrvaneAIModule::HandleManageBlueprint, Door, TEXT("{\"blueprint\":\"/Game/Blueprints/BP_Door\",\"operations\":[{\"action\":\"add_variable\",\"name\":\"Height\",\"type\":\"float\",\"default_value\":\"3.5\"}]}") },
		{ TEXT("remove_variable"), &FOrvaneAIModule::HandleManageBlueprint, Door, TEXT("{\"blueprint\":\"/Game/Blueprints/BP_Door\",\"operations\":[{\"action\":\"remove_variable\",\"name\":\"bIsOpen\"}]}") },
		{ TEXT("set_variable_property"), &FOrvaneAIModule::HandleManageBlueprint, Door, TEXT("{\"blueprint\":\"/Game/Blueprints/BP_Door\",\"operations\":[{\"action\":\"set_variable_property\",\"name\":\"OpenSpeed\",\"property\":\"replication\",\"value\":\"RepNotify\"}]}") },
		{ TEXT("add_function"), &FOrvaneAIModule::HandleManageBlueprint, Door, TEXT("{\"blueprint\":\"/Game/Blueprints/BP_Door\",\"operations\":[{\"action\":\"add_function\",\"name\":\"Lock\",\"outputs\":[{\"name\":\"Done\",\"type\":\"bool\"}]}]}") },
		{ TEXT("remove_function"), &FOrvaneAIModule::HandleManageBlueprint, Door, TEXT("{\"blueprint\":\"/Game/Blueprints/BP_Door\",\"operations\":[{\"action\":\"remove_function\",\"name\":\"ToggleDoor\"}]}") },
		{ TEXT("add_macro"), &FOrvaneAIModule::HandleManageBlueprint, Door, TEXT("{\"blueprint\":\"/Game/Blueprints/BP_Door\",\"operations\":[{\"action\":\"add_macro\",\"name\":\"Twice\"}]}") },
		{ TEXT("add_custom_event"), &FOrvaneAIModule::HandleManageBlueprint, Door, TEXT("{\"blueprint\":\"/Game/Blueprints/BP_Door\",\"operations\":[{\"action\":\"add_custom_event\",\"name\":\"Slam\"}]}") },
		{ TEXT("add_function_param"), &FOrvaneAIModule::HandleManageBlueprint, Door, TEXT("{\"blueprint\":\"/Game/Blueprints/BP_Door\",\"operations\":[{\"action\":\"add_function_param\",\"function\":\"ToggleDoor\",\"param_name\":\"Force\",\"type\":\"bool\"}]}") },
		{ TEXT("add_event_dispatcher"), &FOrvaneAIModule::HandleManageBlueprint, Door, TEXT("{\"blueprint\":\"/Game/Blueprints/BP_Door\",\"operations\":[{\"action\":\"add_event_dispatcher\",\"name\":\"OnOpened\"}]}") },
		{ TEXT("add_interface"), &FOrvaneAIModule::HandleManageBlueprint, Door, TEXT("{\"blueprint\":\"/Game/Blueprints/BP_Door\",\"operations\":[{\"action\":\"add_interface\",\"interface\":\"/Game/Blueprints/BPI_Switchable\"}]}") },
		{ TEXT("set_parent_class"), &FOrvaneAIModule::HandleManageBlueprint, Door, TEXT("{\"blueprint\":\"/Game/Blueprints/BP_Door\",\"operations\":[{\"action\":\"set_parent_class\",\"parent_class_path\":\"/Script/Engine.Pawn\"}]}") },
		{ TEXT("set_class_default"), &FOrvaneAIModule::HandleManageBlueprint, Door, TEXT("{\"blueprint\":\"/Game/Blueprints/BP_Door\",\"operations\":[{\"action\":\"set_class_default\",\"property\":\"OpenSpeed\",\"value\":\"9\"}]}") },
		{ TEXT("manage_components"), &FOrvaneAIModule::HandleManageComponents, Door, TEXT("{\"blueprint\":\"/Game/Blueprints/BP_Door\",\"operations\":[{\"action\":\"add_component\",\"class\":\"PointLightComponent\",\"name\":\"Glow\"},")
			TEXT("{\"action\":\"set_component_property\",\"name\":\"Glow\",\"property\":\"Intensity\",\"value\":\"5000\"}]}") },
		{ TEXT("manage_state_machine"), &FOrvaneAIModule::HandleManageStateMachine, TEXT("/Game/Characters/ABP_Hero"), TEXT("{\"blueprint\":\"/Game/Characters/ABP_Hero\",\"state_machine\":\"AnimGraph/Locomotion\",")
			TEXT("\"operations\":[{\"action\":\"add_state\",\"name\":\"Crouch\"},{\"action\":\"add_transition\",\"from\":\"Idle\",\"to\":\"Crouch\"}]}") },
		{ TEXT("manage_animation"), &FOrvaneAIModule::HandleManageAnimation, TEXT("/Game/Characters/Animations/AM_Wave"), TEXT("{\"asset\":\"/Game/Characters/Animations/AM_Wave\",\"operations\":[")
			TEXT("{\"action\":\"add_section\",\"name\":\"Outro\",\"start_time\":0.01},{\"action\":\"add_notify\",\"name\":\"Step\",\"time\":0.01}]}") },
		{ TEXT("create_material_expression"), &FOrvaneAIModule::HandleCreateMaterialExpression, TEXT("/Game/Materials/M_Glow"), TEXT("{\"material\":\"/Game/Materials/M_Glow\",\"node\":\"Constant\"}") },
		{ TEXT("edit_material"), &FOrvaneAIModule::HandleEditMaterial, TEXT("/Game/Materials/M_Glow"), TEXT("{\"material\":\"/Game/Materials/M_Glow\",\"operations\":[")
			TEXT("{\"action\":\"set_property\",\"node\":\"MaterialExpressionScalarParameter_1\",\"property\":\"DefaultValue\",\"value\":4.5}]}") },
		{ TEXT("manage_material"), &FOrvaneAIModule::HandleManageMaterial, TEXT("/Game/Materials/M_Glow"), TEXT("{\"material\":\"/Game/Materials/M_Glow\",\"two_sided\":true,\"blend_mode\":\"Masked\"}") },
		{ TEXT("set_material_instance_parameter"), &FOrvaneAIModule::HandleSetMaterialInstanceParameter, TEXT("/Game/Materials/MI_Glow_Red"),
			TEXT("{\"instance\":\"/Game/Materials/MI_Glow_Red\",\"parameters\":[{\"type\":\"scalar\",\"name\":\"Strength\",\"value\":3}]}") },
		{ TEXT("edit_widget"), &FOrvaneAIModule::HandleEditWidget, TEXT("/Game/UI/WBP_Hud"), TEXT("{\"widget\":\"/Game/UI/WBP_Hud\",\"operations\":[")
			TEXT("{\"action\":\"add_widget\",\"class\":\"TextBlock\",\"name\":\"Score\",\"parent\":\"Column\",\"index\":0,\"is_variable\":true},")
			TEXT("{\"action\":\"set_widget_property\",\"name\":\"Title\",\"properties\":{\"Text\":\"Paused\"}}]}") },
	};
	for (const FUndoRow& Row : Rows)
	{
		SCOPED_TRACE(Utf8(Row.Name));
		// Taken by saving, not by reading the sample's file, so both sides of each comparison come
		// from the same writer.
		const FString Before = SavedText(Row.Package);
		ASSERT_TRUE(Succeeded(Tool(Row.Handler, Row.Body)));
		const FString After = SavedText(Row.Package);
		// Without this, a request that did nothing would pass all the undo and redo comparisons
		// below.
		ASSERT_NE(Utf8(After), Utf8(Before)) << "the request changed nothing";
		// Checked while the change is in place: a saved reference to a transient object would have
		// nothing to resolve to after a restart.
		EXPECT_TRUE(FilesNamingTransientObjects().IsEmpty());

		// A single undo has to take back the whole request, so a batch must form one transaction.
		// The edit_graph row sets a pin default and a node property, and this one call must revert
		// both. The saves in between must not add undo steps of their own.
		ASSERT_TRUE(GEditor->UndoTransaction());
		const FString Undone = SavedText(Row.Package);
		EXPECT_TRUE(Undone == Before) << "undone: " << FirstDifference(Before, Undone);
		// Has to come before any new request, because a new transaction discards what could be
		// redone.
		ASSERT_TRUE(GEditor->RedoTransaction());
		const FString Redone = SavedText(Row.Package);
		EXPECT_TRUE(Redone == After) << "redone: " << FirstDifference(After, Redone);

		// Returns to the state before the request, this time from a redone change, which must be
		// as undoable as the original one.
		ASSERT_TRUE(GEditor->UndoTransaction());
		EXPECT_TRUE(SavedText(Row.Package) == Before);
		// Anything the undo left behind would show here: the names the request adds, such as
		// Height or Lock, must be free again, and what it removes, such as bIsOpen, must be back.
		EXPECT_TRUE(Succeeded(Tool(Row.Handler, Row.Body))) << "the same request after the undo";
		EXPECT_TRUE(FilesNamingTransientObjects().IsEmpty());
		// The next row starts from the sample as it was.
		ASSERT_TRUE(GEditor->UndoTransaction());
		// Confirms that nothing leaks into the next row, which often changes the same package and
		// takes its own starting text from it.
		EXPECT_TRUE(SavedText(Row.Package) == Before);
	}
}
