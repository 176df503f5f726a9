// edit_material: connect, disconnect, set_property and delete_node batches, atomic rollback.
#include "MaterialToolsTestSupport.h"

#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Engine/Texture2D.h"
#include "MaterialEditingLibrary.h"
#include "MaterialGraph/MaterialGraph.h"
#include "Materials/MaterialExpressionFunctionInput.h"
#include "Materials/MaterialExpressionTextureSample.h"
#include "StandIn/MaterialSeams.h"

using namespace MaterialToolsTest;

namespace
{
	// Sends batches to the edit handler and reads results back, partly from the answer and partly
	// straight from the expressions, so a test can tell what was reported from what was really
	// changed.
	class FEditMaterialTest : public FMaterialToolsTest
	{
	protected:
		// Extra lands between the material and the operations, so it has to end with a comma
		// unless it is empty: "atomic": true, gives a body with three fields. The material is
		// fixed, so tests must create M_Test first.
		FToolAnswer Edit(const FString& Operations, const TCHAR* Extra = TEXT(""))
		{
			return Call(&FOrvaneAIModule::HandleEditMaterial, FString::Printf(TEXT("{\"material\": \"M_Test\", %s\"operations\": %s}"), Extra, *Operations));
		}
		static FString Error(const FToolAnswer& Answer, int32 Index) { return Answer.Item(TEXT("operations"), Index)->GetStringField(TEXT("error")); }

		// T must be the type the property really stores, because the memory is read as T without a
		// check. The property must exist too, as the lookup result is used directly. The reference
		// allows reading a value without the class's header.
		template <typename T>
		static T& Value(UObject* Object, const TCHAR* Property)
		{
			return *Object->GetClass()->FindPropertyByName(Property)->ContainerPtrToValuePtr<T>(Object);
		}
	};
}

TEST_F(FEditMaterialTest, ABatchSetsWiresAndCompiles)
{
	UMaterial* Material = MakeMaterial();
	UMaterialExpression* Colour = Add(Material, TEXT("Constant3Vector"));
	UMaterialExpression* Multiply = Add(Material, TEXT("Multiply"));
	// The operations run in order and mix spellings on purpose: an action with a capital, a
	// material property in lower case and a node name in upper case must all be understood.
	const FString Operations = FString::Printf(TEXT("[{\"action\": \"set_property\", \"node\": \"%s\", \"property\": \"Constant\", \"value\": [1, 0, 0]},"
		"{\"action\": \"Connect\", \"from_node\": \"%s\", \"to_node\": \"%s\", \"to_input\": \"A\"},"
		"{\"action\": \"connect\", \"from_node\": \"%s\", \"to_property\": \"basecolor\"}]"),
		*Colour->GetName(), *Colour->GetName(), *Multiply->GetName(), *Multiply->GetName().ToUpper());

	const FToolAnswer Answer = Edit(Operations);
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Str(TEXT("material")), Material->GetPathName());
	EXPECT_TRUE(Answer.Bool(TEXT("applied")));
	EXPECT_EQ(Answer.Num(TEXT("failures")), 0);
	ASSERT_EQ(Answer.Array(TEXT("operations")).Num(), 3);
	EXPECT_EQ(Answer.Item(TEXT("operations"), 1)->GetStringField(TEXT("action")), TEXT("Connect")) << "the action as sent";
	EXPECT_TRUE(Answer.Item(TEXT("operations"), 2)->GetBoolField(TEXT("success")));
	EXPECT_TRUE(Answer.Bool(TEXT("compiled")));
	EXPECT_EQ(Answer.Array(TEXT("compile_errors")).Num(), 0);
	EXPECT_EQ(Value<FLinearColor>(Colour, TEXT("Constant")), FLinearColor(1.0f, 0.0f, 0.0f, 1.0f)) << "alpha defaults to 1";
	EXPECT_EQ(Material->BaseColor.Expression, Multiply);
	EXPECT_EQ(Multiply->GetInput(0)->Expression, Colour);
	// No editor is open, so the asset itself was changed and its package has to be marked for
	// saving.
	EXPECT_TRUE(Material->GetOutermost()->IsDirty());

	// A two-component value where the base colour takes three: the batch applies and the compile says why it fails.
	UMaterialExpression* Flat = Add(Material, TEXT("Constant2Vector"));
	// The new link takes the place of the multiply in the base colour; no disconnect is needed
	// first.
	const FToolAnswer Narrow = Edit(FString::Printf(TEXT("[{\"action\": \"connect\", \"from_node\": \"%s\", \"to_property\": \"BaseColor\"}]"), *Flat->GetName()));
	EXPECT_EQ(Material->BaseColor.Expression, Flat);
	EXPECT_FALSE(Narrow.Bool(TEXT("compiled")));
	EXPECT_EQ(Narrow.Array(TEXT("compile_errors"))[0]->AsString(), TEXT("(BaseColor) Cannot cast from smaller type float2 to larger type float3."));
	// Taking the bad link away lets the material compile again, which shows that the error came
	// from that link.
	const FToolAnswer Disconnect = Edit(TEXT("[{\"action\": \"disconnect\", \"to_property\": \"BaseColor\"}]"));
	EXPECT_EQ(Material->BaseColor.Expression, nullptr);
	EXPECT_TRUE(Disconnect.Bool(TEXT("compiled")));
}

TEST_F(FEditMaterialTest, FailuresAreReportedPerOperationAndAtomicBatchesRollBack)
{
	UMaterial* Material = MakeMaterial();
	UMaterialExpression* Constant = Add(Material, TEXT("Constant"));
	// The middle operation fails and the ones around it are good. The same text is sent twice,
	// first atomic and then not, so the two answers differ by that flag alone.
	const FString Operations = FString::Printf(TEXT("[{\"action\": \"set_property\", \"node\": \"%s\", \"property\": \"R\", \"value\": 0.75},"
		"{\"action\": \"connect\", \"from_node\": \"Nope\", \"to_property\": \"Roughness\"},"
		"{\"action\": \"connect\", \"from_node\": \"%s\", \"to_property\": \"Roughness\"}]"), *Constant->GetName(), *Constant->GetName());

	const FToolAnswer Atomic = Edit(Operations, TEXT("\"atomic\": true, "));
	// The request itself succeeds even when the batch is undone. A caller has to look at applied
	// and status to learn that nothing changed.
	ASSERT_TRUE(Atomic.bSuccess);
	EXPECT_FALSE(Atomic.Bool(TEXT("applied")));
	EXPECT_EQ(Atomic.Str(TEXT("status")), TEXT("rolled_back"));
	EXPECT_EQ(Atomic.Num(TEXT("failures")), 1);
	EXPECT_EQ(Error(Atomic, 1), TEXT("from_node 'Nope' not found"));
	// These fields describe an edited material, so a batch that was rolled back leaves them out.
	for (const TCHAR* Absent : { TEXT("material"), TEXT("compiled"), TEXT("compile_errors") }) { EXPECT_FALSE(Atomic.Data->HasField(Absent)) << Utf8(Absent); }
	EXPECT_EQ(Material->Roughness.Expression, nullptr) << "the good connect was rolled back";
	EXPECT_FLOAT_EQ(Value<float>(Constant, TEXT("R")), 0.0f) << "and so was the property write";

	// Without atomic the failure is counted but stops nothing: operations 0 and 2 take effect, and
	// the answer still has a record for all three.
	const FToolAnswer Lenient = Edit(Operations);
	EXPECT_TRUE(Lenient.Bool(TEXT("applied")));
	EXPECT_EQ(Lenient.Num(TEXT("failures")), 1);
	EXPECT_EQ(Lenient.Array(TEXT("operations")).Num(), 3);
	EXPECT_EQ(Material->Roughness.Expression, Constant);
	EXPECT_FLOAT_EQ(Value<float>(Constant, TEXT("R")), 0.75f);

	// Both the link and the value go back in a single step, so the whole batch is one transaction.
	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_EQ(Material->Roughness.Expression, nullptr) << "one undo reverts the batch";
	EXPECT_FLOAT_EQ(Value<float>(Constant, TEXT("R")), 0.0f);
}

// Each case is sent as a batch of one operation and must produce exactly one failure with the
// given text.
TEST_F(FEditMaterialTest, OperationErrorsNameWhatWasWrong)
{
	UMaterial* Material = MakeMaterial();
	UMaterialExpression* Constant = Add(Material, TEXT("Constant"));
	// The nodes are picked for their inputs: this one has three named inputs, Time has none and
	// OneMinus has a single unnamed one. Each leads to a different list in the error text.
	UMaterialExpression* Lerp = Add(Material, TEXT("LinearInterpolate"));
	UMaterialExpression* Time = Add(Material, TEXT("Time"));
	UMaterialExpression* OneMinus = Add(Material, TEXT("OneMinus"));
	const FString O = OneMinus->GetName();
	const FString C = Constant->GetName();
	const FString L = Lerp->GetName();
	const FString T = Time->GetName();

	struct FCase { FString Operation; FString Error; };
	// The first column is the JSON of one array element, so it can also be something other than an
	// object. Note that 'Base Color' is refused although 'basecolor' is accepted elsewhere: case
	// is ignored, spaces are not. A field that is absent shows up in the messages as empty text.
	const FCase Cases[] = {
		{ TEXT("\"just text\""), TEXT("operation is not an object") },
		{ TEXT("{}"), TEXT("unknown action ''") },
		{ TEXT("{\"action\": \"explode\"}"), TEXT("unknown action 'explode'") },
		{ FString::Printf(TEXT("{\"action\": \"connect\", \"from_node\": \"%s\", \"to_property\": \"Base Color\"}"), *C), TEXT("unknown material property 'Base Color'") },
		{ FString::Printf(TEXT("{\"action\": \"connect\", \"from_node\": \"%s\", \"from_output\": \"Q\", \"to_property\": \"Metallic\"}"), *C), TEXT("could not connect to property 'Metallic' (check from_output name)") },
		{ FString::Printf(TEXT("{\"action\": \"connect\", \"from_node\": \"%s\", \"to_node\": \"Ghost\"}"), *C), TEXT("to_node 'Ghost' not found") },
		{ FString::Printf(TEXT("{\"action\": \"connect\", \"from_node\": \"%s\", \"to_node\": \"%s\", \"to_input\": \"Beta\"}"), *C, *L),
			FString::Printf(TEXT("connection rejected (to_input='Beta'). Valid inputs on '%s': [0] \"A\", [1] \"B\", [2] \"Alpha\". Verify from_output and value types too."), *L) },
		{ FString::Printf(TEXT("{\"action\": \"disconnect\", \"to_node\": \"%s\", \"to_input\": \"Beta\"}"), *L),
			FString::Printf(TEXT("input 'Beta' not found on '%s'. Valid inputs: [0] \"A\", [1] \"B\", [2] \"Alpha\""), *L) },
		{ FString::Printf(TEXT("{\"action\": \"disconnect\", \"to_node\": \"%s\"}"), *T), FString::Printf(TEXT("input '' not found on '%s'. Valid inputs: (no inputs)"), *T) },
		{ FString::Printf(TEXT("{\"action\": \"disconnect\", \"to_node\": \"%s\", \"to_input\": \"x\"}"), *O),
			FString::Printf(TEXT("input 'x' not found on '%s'. Valid inputs: [0] \"\" (unnamed \u2014 pass to_input:\"\")"), *O) },
		{ TEXT("{\"action\": \"delete_node\", \"node\": \"\"}"), TEXT("node '' not found") },
		{ FString::Printf(TEXT("{\"action\": \"set_property\", \"node\": \"%s\", \"property\": \"R\"}"), *C), TEXT("'value' is required for set_property") },
		{ FString::Printf(TEXT("{\"action\": \"set_property\", \"node\": \"%s\", \"property\": \"Nope\", \"value\": 1}"), *C), TEXT("'MaterialExpressionConstant' has no property 'Nope'") },
		{ FString::Printf(TEXT("{\"action\": \"set_property\", \"node\": \"%s\", \"property\": \"R\", \"value\": \"abc\"}"), *C), TEXT("Expected a number for property 'R'") },
	};
	for (const FCase& Case : Cases)
	{
		const FToolAnswer Answer = Edit(TEXT("[") + Case.Operation + TEXT("]"));
		// A failed operation is not a failed request; the error sits in the operation's own
		// record.
		ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
		EXPECT_EQ(Answer.Num(TEXT("failures")), 1) << Utf8(Case.Operation);
		EXPECT_FALSE(Answer.Item(TEXT("operations"), 0)->GetBoolField(TEXT("success")));
		EXPECT_EQ(Error(Answer, 0), Case.Error) << Utf8(Case.Operation);
	}
	// An element that is no object has no action to repeat, so the field is left out. An empty
	// object does get the field, with empty text.
	const FToolAnswer NotObject = Edit(TEXT("[\"x\"]"));
	EXPECT_FALSE(NotObject.Item(TEXT("operations"), 0)->HasField(TEXT("action")));
	const FToolAnswer NoAction = Edit(TEXT("[{}]"));
	EXPECT_EQ(NoAction.Item(TEXT("operations"), 0)->GetStringField(TEXT("action")), TEXT(""));
}

TEST_F(FEditMaterialTest, SetPropertyWritesByPropertyType)
{
	UMaterial* Material = MakeMaterial();
	UMaterialExpression* Coordinate = Add(Material, TEXT("TextureCoordinate"));
	UMaterialExpression* Sample = Add(Material, TEXT("TextureSample"));
	UMaterialExpression* Vector = Add(Material, TEXT("Constant4Vector"));
	UMaterialExpression* Mask = Add(Material, TEXT("ComponentMask"));
	UMaterialExpression* Input = Add(Material, TEXT("FunctionInput"));
	UMaterialExpression* Parameter = Add(Material, TEXT("ScalarParameter"));
	UTexture2D* Texture = MakeTexture();
	// Returns empty text on success and the error otherwise, so one comparison checks both. Json
	// is inserted as it is: text values need their own quotes, as in "\"Gloss\"", while numbers
	// and arrays go in bare.
	auto Set = [this](UMaterialExpression* Node, const TCHAR* Property, const TCHAR* Json) {
		const FToolAnswer Answer = Edit(FString::Printf(TEXT("[{\"action\": \"set_property\", \"node\": \"%s\", \"property\": \"%s\", \"value\": %s}]"), *Node->GetName(), Property, Json));
		const TSharedPtr<FJsonObject> Result = Answer.Item(TEXT("operations"), 0);
		return Result->GetBoolField(TEXT("success")) ? FString() : Result->GetStringField(TEXT("error"));
	};

	EXPECT_EQ(Set(Coordinate, TEXT("coordinateindex"), TEXT("2.9")), TEXT("")) << "names match without case";
	EXPECT_EQ(Value<int32>(Coordinate, TEXT("CoordinateIndex")), 2);
	// Fractions are cut towards zero: 2.9 became 2 and -2.9 becomes -2, where rounding down would
	// give -3.
	EXPECT_EQ(Set(Coordinate, TEXT("CoordinateIndex"), TEXT("-2.9")), TEXT(""));
	EXPECT_EQ(Value<int32>(Coordinate, TEXT("CoordinateIndex")), -2);
	EXPECT_EQ(Set(Coordinate, TEXT("CoordinateIndex"), TEXT("1e12")), TEXT("Expected a whole number from -2147483648 to 2147483647 for property 'CoordinateIndex'"));
	EXPECT_EQ(Value<int32>(Coordinate, TEXT("CoordinateIndex")), -2) << "refused, neither clamped nor wrapped";

	EXPECT_EQ(Set(Sample, TEXT("Texture"), *FString::Printf(TEXT("\"%s\""), *Texture->GetPathName())), TEXT(""));
	EXPECT_EQ(Cast<UMaterialExpressionTextureSample>(Sample)->Texture, Texture);
	// A path that cannot be loaded is an error and leaves the earlier texture in place, unlike the
	// empty text below.
	EXPECT_EQ(Set(Sample, TEXT("Texture"), TEXT("\"/Game/Nope/T_Nope\"")), TEXT("Could not load asset '/Game/Nope/T_Nope' for property 'Texture'"));
	EXPECT_EQ(Cast<UMaterialExpressionTextureSample>(Sample)->Texture, Texture);
	EXPECT_EQ(Set(Sample, TEXT("Texture"), TEXT("\"\"")), TEXT(""));
	EXPECT_EQ(Cast<UMaterialExpressionTextureSample>(Sample)->Texture, nullptr) << "empty text clears the reference";

	// A colour needs at least red, green and blue. Two array entries or an object with just r are
	// refused, three components get an alpha of 1, and a fourth sets the alpha.
	EXPECT_EQ(Set(Vector, TEXT("Constant"), TEXT("[0.5, 0.5]")), TEXT("Expected [r,g,b,a] or {r,g,b,a} for color property"));
	EXPECT_EQ(Set(Vector, TEXT("Constant"), TEXT("{\"r\": 1, \"g\": 0.5, \"b\": 0}")), TEXT(""));
	EXPECT_EQ(Value<FLinearColor>(Vector, TEXT("Constant")), FLinearColor(1.0f, 0.5f, 0.0f, 1.0f));
	EXPECT_EQ(Set(Vector, TEXT("Constant"), TEXT("[0.1, 0.2, 0.3, 0.4]")), TEXT(""));
	EXPECT_FLOAT_EQ(Value<FLinearColor>(Vector, TEXT("Constant")).A, 0.4f);
	EXPECT_EQ(Set(Vector, TEXT("Constant"), TEXT("{\"r\": 1}")), TEXT("Expected [r,g,b,a] or {r,g,b,a} for color property"));

	EXPECT_EQ(Set(Mask, TEXT("G"), TEXT("true")), TEXT(""));
	EXPECT_TRUE(Value<bool>(Mask, TEXT("G")));
	// Name and text properties both take a JSON string.
	EXPECT_EQ(Set(Parameter, TEXT("ParameterName"), TEXT("\"Gloss\"")), TEXT(""));
	EXPECT_EQ(Value<FName>(Parameter, TEXT("ParameterName")), FName(TEXT("Gloss")));
	EXPECT_EQ(Set(Parameter, TEXT("Desc"), TEXT("\"note\"")), TEXT(""));
	EXPECT_EQ(Parameter->Desc, TEXT("note"));

	EXPECT_EQ(Set(Input, TEXT("InputType"), TEXT("1")), TEXT("Unsupported property type for 'InputType'")) << "enums are refused";
	// This property holds a node's incoming link, and set_property does not write that struct;
	// links are made with connect.
	EXPECT_EQ(Set(Mask, TEXT("Input"), TEXT("{}")), TEXT("Unsupported struct property type 'ExpressionInput'"));
}

TEST_F(FEditMaterialTest, DisconnectAndDeleteNodes)
{
	UMaterial* Material = MakeMaterial();
	UMaterialExpression* Constant = Add(Material, TEXT("Constant"));
	UMaterialExpression* Multiply = Add(Material, TEXT("Multiply"));
	// Both inputs read the same constant, so the checks below can tell which of the two links was
	// cut.
	ASSERT_TRUE(UMaterialEditingLibrary::ConnectMaterialExpressions(Constant, TEXT(""), Multiply, TEXT("B")));
	ASSERT_TRUE(UMaterialEditingLibrary::ConnectMaterialExpressions(Constant, TEXT(""), Multiply, TEXT("A")));

	const FString M = Multiply->GetName();
	ASSERT_EQ(Edit(FString::Printf(TEXT("[{\"action\": \"disconnect\", \"to_node\": \"%s\"}]"), *M)).Num(TEXT("failures")), 0);
	EXPECT_EQ(Multiply->GetInput(0)->Expression, nullptr) << "no to_input cuts the first input";
	EXPECT_EQ(Multiply->GetInput(1)->Expression, Constant);
	// The first operation cuts B and shows that input names ignore case. The second finds the same
	// input already empty and must still count as a success.
	ASSERT_EQ(Edit(FString::Printf(TEXT("[{\"action\": \"disconnect\", \"to_node\": \"%s\", \"to_input\": \"b\"}, {\"action\": \"disconnect\", \"to_node\": \"%s\", \"to_input\": \"B\"}]"), *M, *M)).Num(TEXT("failures")), 0)
		<< "cutting an unwired input succeeds";
	EXPECT_EQ(Multiply->GetInput(1)->Expression, nullptr);

	// The third operation names the multiply that the second one has just removed. The batch is
	// not atomic, so that failure does not bring the two deleted nodes back.
	const FToolAnswer Deleted = Edit(FString::Printf(TEXT("[{\"action\": \"delete_node\", \"node\": \"%s\"}, {\"action\": \"delete_node\", \"node\": \"%s\"}, {\"action\": \"delete_node\", \"node\": \"%s\"}]"),
		*Constant->GetName(), *M, *M));
	EXPECT_EQ(Deleted.Num(TEXT("failures")), 1) << "a deleted node is gone for later operations";
	EXPECT_EQ(Material->GetExpressions().Num(), 0);
}

TEST_F(FEditMaterialTest, EditsTheWorkingCopyAndChecksTheRequest)
{
	UMaterial* Material = MakeMaterial();
	IMaterialEditor* Editor = OpenEditor(Material);
	ASSERT_NE(Editor, nullptr);
	// Made in the working copy, so its name is looked up there and not in the asset, which has no
	// such node.
	UMaterialExpression* Constant = Add(WorkingCopy(Editor), TEXT("Constant"));
	const FToolAnswer Answer = Edit(FString::Printf(TEXT("[{\"action\": \"connect\", \"from_node\": \"%s\", \"to_property\": \"Metallic\"}]"), *Constant->GetName()));
	EXPECT_EQ(Answer.Num(TEXT("failures")), 0);
	EXPECT_EQ(WorkingCopy(Editor)->Metallic.Expression, Constant);
	// The asset stays as it was and its package is not dirty, because the edit stopped at the
	// working copy.
	EXPECT_EQ(Material->Metallic.Expression, nullptr);
	EXPECT_FALSE(Material->GetOutermost()->IsDirty());

	MakeInstance(Material);
	struct FCase { FString Body; const TCHAR* Code; const TCHAR* Message; };
	// The first row is valid JSON but an array, and the body has to be an object. An empty list
	// and a value that is no list give the same answer for operations. The last row has valid
	// operations, so the refusal is due to the instance.
	const FCase Cases[] = {
		{ TEXT("[]"), TEXT("INVALID_JSON"), TEXT("Request body must be valid JSON") },
		{ TEXT("{\"operations\": [{}]}"), TEXT("MISSING_FIELD"), TEXT("'material' is required") },
		{ TEXT("{\"material\": \"M_Test\", \"operations\": []}"), TEXT("MISSING_FIELD"), TEXT("'operations' must be a non-empty array") },
		{ TEXT("{\"material\": \"M_Test\", \"operations\": {}}"), TEXT("MISSING_FIELD"), TEXT("'operations' must be a non-empty array") },
		{ TEXT("{\"material\": \"MI_Test\", \"operations\": [{}]}"), TEXT("MATERIAL_NOT_FOUND"), TEXT("Base material not found (instances are edited via parameters): MI_Test") },
	};
	for (const FCase& Case : Cases)
	{
		// Called directly, because Edit would put the material and the operations into the body by
		// itself.
		const FToolAnswer Refused = Call(&FOrvaneAIModule::HandleEditMaterial, Case.Body);
		EXPECT_EQ(Refused.ErrorCode, Case.Code) << Utf8(Case.Body);
		EXPECT_EQ(Refused.Message, Case.Message) << Utf8(Case.Body);
	}
}

// A rollback has to restore two things that belong together, the expressions of the working copy
// and the nodes of the graph that shows them.
TEST_F(FEditMaterialTest, AnAtomicRollbackInAnOpenEditorLeavesItsGraphMatchingTheModel)
{
	UMaterial* Material = MakeMaterial();
	// Added before the editor opens, so that the working copy already contains it and there is
	// something to delete.
	Add(Material, TEXT("Constant"));
	IMaterialEditor* Editor = OpenEditor(Material);
	ASSERT_NE(Editor, nullptr);
	UMaterial* Copy = WorkingCopy(Editor);
	const int32 NodesBefore = Copy->MaterialGraph->Nodes.Num();
	// The deletion succeeds first and the unknown action then fails, so the rollback has a real
	// change to undo.
	const FToolAnswer Answer = Edit(FString::Printf(TEXT("[{\"action\": \"delete_node\", \"node\": \"%s\"}, {\"action\": \"explode\"}]"), *Copy->GetExpressions()[0]->GetName()),
		TEXT("\"atomic\": true, "));
	EXPECT_EQ(Answer.Str(TEXT("status")), TEXT("rolled_back"));
	EXPECT_EQ(Copy->GetExpressions().Num(), 1);
	// The expression came back above; an equal count here means its graph node did too, without a
	// leftover or a duplicate.
	EXPECT_EQ(Copy->MaterialGraph->Nodes.Num(), NodesBefore);
}
