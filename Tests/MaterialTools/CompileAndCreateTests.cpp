// compile_material and create_material_expression.
#include "MaterialToolsTestSupport.h"

#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Engine/Texture2D.h"
#include "MaterialEditingLibrary.h"
#include "MaterialGraph/MaterialGraph.h"
#include "Materials/MaterialExpressionTextureSample.h"
#include "StandIn/MaterialSeams.h"

using namespace MaterialToolsTest;

namespace
{
	// Sends requests to the two handlers. Compile builds the body from a material name, while
	// Create passes its body on unchanged, so tests can send malformed JSON too.
	class FCompileAndCreateTest : public FMaterialToolsTest
	{
	protected:
		// The name is put into the JSON as it stands, so it must not hold quotes or backslashes.
		FToolAnswer Compile(const FString& Material) { return Call(&FOrvaneAIModule::HandleCompileMaterial, FString::Printf(TEXT("{\"material\": \"%s\"}"), *Material)); }
		FToolAnswer Create(const char* Body) { return Call(&FOrvaneAIModule::HandleCreateMaterialExpression, Body); }
	};
}

// One material is compiled three times, each time in a further state: sound, with a type error,
// and without a shader resource. The order matters, since the changes add up.
TEST_F(FCompileAndCreateTest, CompileReportsStatusStatisticsAndErrors)
{
	UMaterial* Material = MakeMaterial();
	UMaterialExpression* Scale = Add(Material, TEXT("Multiply"));
	// Input B stays unwired; the compile below is still expected to report no errors.
	ASSERT_TRUE(UMaterialEditingLibrary::ConnectMaterialExpressions(Add(Material, TEXT("Constant")), TEXT(""), Scale, TEXT("A")));
	ASSERT_TRUE(UMaterialEditingLibrary::ConnectMaterialProperty(Scale, TEXT(""), MP_Roughness));
	Add(Material, TEXT("Sine")); // read by nothing: not compiled, not counted
	const FToolAnswer Clean = Compile(TEXT("M_Test"));
	ASSERT_TRUE(Clean.bSuccess) << Utf8(Clean.Raw);
	EXPECT_EQ(Clean.Str(TEXT("material")), Material->GetPathName());
	EXPECT_TRUE(Clean.Bool(TEXT("success")));
	EXPECT_EQ(Clean.Str(TEXT("status")), TEXT("compiled"));
	EXPECT_EQ(Clean.Num(TEXT("errors")), 0);
	EXPECT_EQ(Clean.Array(TEXT("messages")).Num(), 0);
	EXPECT_FALSE(Clean.Data->HasField(TEXT("warning")));
	const TSharedPtr<FJsonObject> Stats = Clean.Data->GetObjectField(TEXT("statistics"));
	EXPECT_TRUE(Stats->GetBoolField(TEXT("available")));
	// Neither the constant nor the unread sine adds to this number.
	EXPECT_EQ(Stats->GetNumberField(TEXT("pixel_shader_instructions")), 11) << "the base and the one multiply";
	EXPECT_EQ(Stats->GetNumberField(TEXT("vertex_shader_instructions")), 20);
	EXPECT_EQ(Stats->GetNumberField(TEXT("samplers")), 0);

	// A two-component value where the base colour takes three: the engine's translator refuses it.
	ASSERT_TRUE(UMaterialEditingLibrary::ConnectMaterialProperty(Add(Material, TEXT("Constant2Vector")), TEXT(""), MP_BaseColor));
	// Roughness is still wired to the multiply, so the single error expected below comes from the
	// new base colour link alone.
	const FToolAnswer Broken = Compile(TEXT("M_Test"));
	ASSERT_TRUE(Broken.bSuccess) << "a failed compile is no tool error";
	EXPECT_FALSE(Broken.Bool(TEXT("success")));
	EXPECT_EQ(Broken.Str(TEXT("status")), TEXT("error"));
	EXPECT_EQ(Broken.Num(TEXT("errors")), 1);
	EXPECT_EQ(Broken.Array(TEXT("messages"))[0]->AsString(), TEXT("(BaseColor) Cannot cast from smaller type float2 to larger type float3."));

	// Last step, because from here on the material has no resource to compile. The answer still
	// carries a statistics object, marked as not available and with a sampler count of zero.
	UE::StandIn::SetMaterialResourceMissing(Material->GetPathName(), true);
	const FToolAnswer NoResource = Compile(TEXT("M_Test"));
	EXPECT_EQ(NoResource.Str(TEXT("status")), TEXT("unknown")) << "nothing was compiled, so nothing is known to have compiled";
	EXPECT_EQ(NoResource.Array(TEXT("messages")).Num(), 0);
	EXPECT_FALSE(NoResource.Data->GetObjectField(TEXT("statistics"))->GetBoolField(TEXT("available"))) << "nothing measured";
	EXPECT_EQ(NoResource.Data->GetObjectField(TEXT("statistics"))->GetNumberField(TEXT("samplers")), 0);
}

TEST_F(FCompileAndCreateTest, CompileWarnsAboveSixteenSamplers)
{
	UMaterial* Material = MakeMaterial();
	// The samples share this one texture, and each still counts as a sampler of its own.
	UTexture2D* Texture = MakeTexture();
	// Samples summed into the base colour: each one the shader reads takes a sampler.
	UMaterialExpression* Sum = nullptr;
	// Builds a chain. The first sample is the sum itself; each later one brings an Add node that
	// takes the sum so far in A and the new sample in B. Sixteen calls give sixteen samples and
	// fifteen Add nodes.
	auto AddSample = [&]() {
		UMaterialExpressionTextureSample* Sample = Cast<UMaterialExpressionTextureSample>(Add(Material, TEXT("TextureSample")));
		Sample->Texture = Texture;
		if (!Sum) { Sum = Sample; return; }
		UMaterialExpression* Next = Add(Material, TEXT("Add"));
		UMaterialEditingLibrary::ConnectMaterialExpressions(Sum, TEXT(""), Next, TEXT("A"));
		UMaterialEditingLibrary::ConnectMaterialExpressions(Sample, TEXT(""), Next, TEXT("B"));
		Sum = Next;
	};
	for (int32 Index = 0; Index < 16; ++Index) { AddSample(); }
	// Wired after the loop, when Sum is the last Add node and so reaches all the samples.
	ASSERT_TRUE(UMaterialEditingLibrary::ConnectMaterialProperty(Sum, TEXT(""), MP_BaseColor));
	const FToolAnswer Sixteen = Compile(TEXT("M_Test"));
	EXPECT_EQ(Sixteen.Data->GetObjectField(TEXT("statistics"))->GetNumberField(TEXT("samplers")), 16) << Utf8(Sixteen.Raw);
	// Sixteen is the limit itself and gives no warning; the next sample is the first one over it.
	EXPECT_FALSE(Sixteen.Data->HasField(TEXT("warning")));
	AddSample();
	// The new Add node sits on top of the old chain and nothing reads it yet. Without wiring it to
	// the base colour again, the shader would still read sixteen samples.
	ASSERT_TRUE(UMaterialEditingLibrary::ConnectMaterialProperty(Sum, TEXT(""), MP_BaseColor));
	EXPECT_EQ(Compile(TEXT("M_Test")).Str(TEXT("warning")), TEXT("Uses 17 samplers (limit is 16) \u2014 share samplers (Shared:Wrap) or pack textures"));
}

TEST_F(FCompileAndCreateTest, CompileWorksOnTheWorkingCopyAndRefusesInstances)
{
	UMaterial* Material = MakeMaterial();
	IMaterialEditor* Editor = OpenEditor(Material);
	ASSERT_NE(Editor, nullptr);
	// Added to the editor's working copy and not to the asset, so a sampler count of 1 can come
	// just from compiling the copy.
	UMaterialExpressionTextureSample* Sample = Cast<UMaterialExpressionTextureSample>(Add(WorkingCopy(Editor), TEXT("TextureSample")));
	Sample->Texture = MakeTexture();
	ASSERT_TRUE(UMaterialEditingLibrary::ConnectMaterialProperty(Sample, TEXT(""), MP_BaseColor));
	// Compared with a count taken beforehand, since the editor may have refreshed already when it
	// opened.
	const int32 RefreshesBefore = Editor->StandInGetRefreshCount();
	const FToolAnswer Answer = Compile(TEXT("M_Test"));
	// The answer names the asset the caller asked for, even though the copy was compiled.
	EXPECT_EQ(Answer.Str(TEXT("material")), Material->GetPathName());
	EXPECT_EQ(Answer.Data->GetObjectField(TEXT("statistics"))->GetNumberField(TEXT("samplers")), 1) << "the working copy was measured";
	EXPECT_GT(Editor->StandInGetRefreshCount(), RefreshesBefore);

	MakeInstance(Material, TEXT("MI_Test"));
	// Addressed by its full path here, while the other calls use the short name. The message
	// repeats the text as it was sent.
	const FToolAnswer Instance = Compile(TEXT("/Game/Tests/MI_Test"));
	EXPECT_EQ(Instance.ErrorCode, TEXT("NOT_A_BASE_MATERIAL"));
	EXPECT_EQ(Instance.Message, TEXT("'/Game/Tests/MI_Test' is a Material Instance; it has no shaders of its own to compile"));
	EXPECT_EQ(Instance.Suggestions, TArray<FString>({ TEXT("Instances inherit their parent's shaders \u2014 edit parameters instead") }));

	const FToolAnswer Missing = Compile(TEXT("M_Nope"));
	EXPECT_EQ(Missing.ErrorCode, TEXT("MATERIAL_NOT_FOUND"));
	EXPECT_EQ(Missing.Message, TEXT("Material not found: M_Nope"));
	EXPECT_EQ(Missing.Suggestions.Num(), 0);
	// An empty name counts as a missing field and gets a hint about the schema, unlike an unknown
	// name, which gets no suggestion.
	EXPECT_EQ(Compile(TEXT("")).Suggestions, TArray<FString>({ TEXT("Check the required fields in the tool schema") }));
}

TEST_F(FCompileAndCreateTest, CreateAddsANodeAndAnswersItsRecord)
{
	UMaterial* Material = MakeMaterial();
	const FToolAnswer Multiply = Create(R"({"material": "M_Test", "node": "Multiply", "pos_x": -200, "pos_y": 64})");
	ASSERT_TRUE(Multiply.bSuccess) << Utf8(Multiply.Raw);
	EXPECT_FALSE(Multiply.Str(TEXT("id")).IsEmpty());
	EXPECT_EQ(Multiply.Str(TEXT("class")), TEXT("Multiply"));
	EXPECT_EQ(Multiply.Num(TEXT("pos_x")), -200);
	EXPECT_EQ(Multiply.Num(TEXT("pos_y")), 64);
	EXPECT_EQ(Multiply.Array(TEXT("inputs")).Num(), 2);
	TArray<FString> Keys;
	Multiply.Data->Values.GetKeys(Keys);
	// Relies on the map listing its keys in the order they were added, which makes the note the
	// last field of the answer.
	EXPECT_EQ(Keys.Last(), TEXT("note"));
	EXPECT_EQ(Multiply.Str(TEXT("note")), TEXT("Node created. Use edit_material to set property values and wire connections by this node's id, then compile_material to verify."));
	ASSERT_EQ(Material->GetExpressions().Num(), 1);
	// The id is the expression's object name, the same text that edit_material takes for a node.
	EXPECT_EQ(Material->GetExpressions()[0]->GetName(), Multiply.Str(TEXT("id")));

	// Without pos_x and pos_y the node lands at 0, 0.
	const FToolAnswer Vector = Create(R"({"material": "M_Test", "node": "Constant3Vector", "parameter_name": "Ignored"})");
	ASSERT_TRUE(Vector.bSuccess) << "a parameter name on a non-parameter node is ignored";
	EXPECT_EQ(Vector.Num(TEXT("pos_x")), 0);
	EXPECT_EQ(Vector.Num(TEXT("pos_y")), 0);
	EXPECT_FALSE(Vector.Data->HasField(TEXT("parameter_name")));

	// The type is matched despite the space and the lower case.
	const FToolAnswer Scalar = Create(R"({"material": "M_Test", "node": "scalar parameter", "parameter_name": "Roughness"})");
	EXPECT_EQ(Scalar.Str(TEXT("parameter_name")), TEXT("Roughness"));
	EXPECT_EQ(Material->GetExpressions().Num(), 3);

	ASSERT_TRUE(GEditor->UndoTransaction());
	// Three nodes were created and one undo leaves two, so the creations are separate transactions
	// and just the scalar parameter went away.
	EXPECT_EQ(Material->GetExpressions().Num(), 2) << "one undo step per node";
}

TEST_F(FCompileAndCreateTest, CreateReportsUnknownTypesWithCandidates)
{
	MakeMaterial();
	const FToolAnswer Unknown = Create(R"({"material": "M_Test", "node": "NotARealNodeXyzzy"})");
	EXPECT_EQ(Unknown.ErrorCode, TEXT("UNKNOWN_NODE_TYPE"));
	EXPECT_EQ(Unknown.Message, TEXT("Could not resolve expression type 'NotARealNodeXyzzy'"));
	EXPECT_EQ(Unknown.Suggestions, TArray<FString>({ TEXT("Use the friendly node name, e.g. Multiply, Add, Lerp, TextureSample, ScalarParameter, Constant3Vector") }));

	// Part of two names. It is refused with the same code as an unknown type, but the first
	// suggestion then lists the candidates instead of the general hint.
	const FToolAnswer Ambiguous = Create(R"({"material": "M_Test", "node": "Arc"})");
	EXPECT_EQ(Ambiguous.ErrorCode, TEXT("UNKNOWN_NODE_TYPE"));
	ASSERT_EQ(Ambiguous.Suggestions.Num(), 2);
	// Both orders are accepted, because the order of the candidates is not something this test
	// fixes.
	EXPECT_TRUE(Ambiguous.Suggestions[0] == TEXT("Did you mean: ArcSine, ArcCosine") || Ambiguous.Suggestions[0] == TEXT("Did you mean: ArcCosine, ArcSine")) << Utf8(Ambiguous.Suggestions[0]);
}

TEST_F(FCompileAndCreateTest, CreateGoesIntoTheWorkingCopyAndRefusesInstances)
{
	UMaterial* Material = MakeMaterial();
	IMaterialEditor* Editor = OpenEditor(Material);
	ASSERT_NE(Editor, nullptr);
	// The graph may hold nodes before any expression is added, so the check below is for one more
	// than this.
	const int32 NodesBefore = WorkingCopy(Editor)->MaterialGraph->Nodes.Num();
	ASSERT_TRUE(Create(R"({"material": "M_Test", "node": "Add"})").bSuccess);
	EXPECT_EQ(WorkingCopy(Editor)->GetExpressions().Num(), 1);
	EXPECT_EQ(WorkingCopy(Editor)->MaterialGraph->Nodes.Num(), NodesBefore + 1) << "shows in the editor's graph at once";
	EXPECT_EQ(Material->GetExpressions().Num(), 0) << "the asset is untouched";

	MakeInstance(Material);
	const FToolAnswer Instance = Create(R"({"material": "MI_Test", "node": "Add"})");
	// An instance gives MATERIAL_NOT_FOUND here, whereas compile_material answers
	// NOT_A_BASE_MATERIAL for the same situation.
	EXPECT_EQ(Instance.ErrorCode, TEXT("MATERIAL_NOT_FOUND"));
	EXPECT_EQ(Instance.Message, TEXT("Base material not found (instances cannot hold expressions): MI_Test"));

	struct FCase { const char* Body; const TCHAR* Code; const TCHAR* Message; };
	// Each row gets one step further through the checks: unreadable JSON, then no material, then a
	// material with an empty node name. Empty text is treated like an absent field.
	const FCase Cases[] = {
		{ "nonsense", TEXT("INVALID_JSON"), TEXT("Request body must be valid JSON") },
		{ R"({"node": "Add"})", TEXT("MISSING_FIELD"), TEXT("'material' is required") },
		{ R"({"material": "M_Test", "node": ""})", TEXT("MISSING_FIELD"), TEXT("'node' (expression type, e.g. \"Multiply\") is required") },
	};
	for (const FCase& Case : Cases)
	{
		const FToolAnswer Answer = Create(Case.Body);
		EXPECT_EQ(Answer.ErrorCode, Case.Code) << Case.Body;
		EXPECT_EQ(Answer.Message, Case.Message) << Case.Body;
	}
}

// Node positions are whole numbers of the engine's range; anything else is refused before a node is made.
TEST_F(FCompileAndCreateTest, CreateRefusesPositionsOutOfRange)
{
	UMaterial* Material = MakeMaterial();
	struct FRow { const char* Body; const TCHAR* Code; };
	// The limits are those of a signed 32-bit integer. 1e20 and -3e9 lie outside, text is no
	// number, and the last row uses both extreme values and must pass; its empty code means no
	// error.
	const FRow Rows[] = {
		{ R"({"material": "M_Test", "node": "Multiply", "pos_x": 1e20})", TEXT("INVALID_VALUE") },
		{ R"({"material": "M_Test", "node": "Multiply", "pos_y": -3e9})", TEXT("INVALID_VALUE") },
		{ R"({"material": "M_Test", "node": "Multiply", "pos_x": "far"})", TEXT("INVALID_VALUE") },
		{ R"({"material": "M_Test", "node": "Multiply", "pos_x": 2147483647, "pos_y": -2147483648})", TEXT("") },
	};
	for (const FRow& Row : Rows)
	{
		const FToolAnswer Answer = Create(Row.Body);
		EXPECT_EQ(Answer.ErrorCode, Row.Code) << Row.Body << "\n" << Utf8(Answer.Raw);
	}
	// Just the last row made a node, so the refused requests left nothing in the material.
	EXPECT_EQ(Material->GetExpressions().Num(), 1);
}
