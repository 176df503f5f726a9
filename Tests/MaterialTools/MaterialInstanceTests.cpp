// create_material_instance and set_material_instance_parameter.
#include "MaterialToolsTestSupport.h"

#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Engine/Texture2D.h"
#include "MaterialEditingLibrary.h"
#include "Materials/MaterialExpressionScalarParameter.h"
#include "Materials/MaterialExpressionStaticBoolParameter.h"
#include "Materials/MaterialExpressionTextureSampleParameter2D.h"
#include "Materials/MaterialExpressionVectorParameter.h"
#include "UObject/Package.h"

using namespace MaterialToolsTest;

namespace
{
	// Covers creating a material instance and overriding its parameters, by sending JSON to the
	// two handlers and reading the results back from the assets. Creation tests look at the
	// resulting path, the parent and the error for each bad field. Parameter tests start from
	// MakeParameterInstance, which builds a parent with one parameter of each kind and an instance
	// of it. A request to set parameters can succeed as a whole while single entries fail, so
	// those tests read the failure count and the per-entry results as well as the success flag.
	class FMaterialInstanceTest : public FMaterialToolsTest
	{
	protected:
		FToolAnswer CreateInstance(const char* Body) { return Call(&FOrvaneAIModule::HandleCreateMaterialInstance, Body); }
		// Parameters is pasted into the body as raw JSON, so callers pass a complete array with
		// its brackets and do their own quoting. Instance is put between quotes here and must not
		// contain characters that need escaping.
		FToolAnswer SetParameters(const FString& Parameters, const TCHAR* Instance = TEXT("MI_Test"))
		{
			return Call(&FOrvaneAIModule::HandleSetMaterialInstanceParameter, FString::Printf(TEXT("{\"instance\": \"%s\", \"parameters\": %s}"), Instance, *Parameters));
		}
		// Reads the reason of one entry by its position in the answer's parameters array. It suits
		// failed entries, which carry an "error" field.
		static FString Error(const FToolAnswer& Answer, int32 Index) { return Answer.Item(TEXT("parameters"), Index)->GetStringField(TEXT("error")); }

		/** M_Parent with the parameters Rough (scalar), Tint (vector), Albedo (texture) and UseDetail (switch), and MI_Test on it. */
		UMaterialInstanceConstant* MakeParameterInstance()
		{
			UMaterial* Parent = MakeMaterial(TEXT("M_Parent"));
			// Each expression is created on the parent at position 0, 0 and then named. The name
			// is what requests use to find the parameter, so it must match the strings in the
			// tests below.
			auto AddParameter = [Parent](UClass* Class, const TCHAR* Name) {
				UMaterialEditingLibrary::CreateMaterialExpression(Parent, Class, 0, 0)->SetParameterName(Name);
			};
			AddParameter(UMaterialExpressionScalarParameter::StaticClass(), TEXT("Rough"));
			AddParameter(UMaterialExpressionVectorParameter::StaticClass(), TEXT("Tint"));
			AddParameter(UMaterialExpressionTextureSampleParameter2D::StaticClass(), TEXT("Albedo"));
			AddParameter(UMaterialExpressionStaticBoolParameter::StaticClass(), TEXT("UseDetail"));
			// The instance is made last, when the parent already has its four parameters, and
			// starts without overrides of its own. Tests rely on that when they expect an empty
			// ScalarParameterValues.
			return MakeInstance(Parent, TEXT("MI_Test"));
		}
	};

	// Tail shared by the errors about an entry's shape: not an object, wrapped, or lacking name or
	// value. Errors about a wrong type or value do not carry it.
	const FString FlatHint = TEXT("each parameters[] entry must be a flat object {\"type\":\"scalar|vector|texture|switch\",\"name\":\"<param>\",\"value\":<v>}");
}

TEST_F(FMaterialInstanceTest, CreatesAnUnsavedInstanceUnderGame)
{
	UMaterial* Parent = MakeMaterial(TEXT("M_ToolRock"));
	// The parent is given by bare name and found, while the answer reports its full object path.
	const FToolAnswer Answer = CreateInstance(R"({"name": "MI_ToolRock", "path": "/Game/Materials/", "parent": "M_ToolRock"})");
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Str(TEXT("asset_path")), TEXT("/Game/Materials/MI_ToolRock.MI_ToolRock")) << "one trailing slash dropped";
	EXPECT_EQ(Answer.Str(TEXT("type")), TEXT("material_instance"));
	EXPECT_EQ(Answer.Str(TEXT("parent")), Parent->GetPathName());
	EXPECT_EQ(Answer.Str(TEXT("message")), TEXT("Created Material Instance. Use set_material_instance_parameter to override its parameters (read_material mode='overview' on the parent lists available parameter names)."));
	// Looks the asset up in memory, without loading, because the new instance has not been written
	// to disk.
	UMaterialInstanceConstant* Created = FindObject<UMaterialInstanceConstant>(nullptr, TEXT("/Game/Materials/MI_ToolRock.MI_ToolRock"));
	ASSERT_NE(Created, nullptr);
	EXPECT_EQ(Created->Parent, Parent);
	EXPECT_TRUE(Created->GetOutermost()->IsDirty()) << "unsaved";

	// Two things at once: an instance can be the parent of another instance, and the /Game check
	// ignores case. The folder keeps the spelling sent, so the path begins with "/game".
	const FToolAnswer Chained = CreateInstance(R"({"name": "MI_ToolChained", "path": "/game", "parent": "/Game/Materials/MI_ToolRock.MI_ToolRock"})");
	ASSERT_TRUE(Chained.bSuccess) << Utf8(Chained.Raw);
	EXPECT_EQ(Chained.Str(TEXT("asset_path")), TEXT("/game/MI_ToolChained.MI_ToolChained"));
	EXPECT_EQ(Chained.Str(TEXT("parent")), Created->GetPathName());
}

TEST_F(FMaterialInstanceTest, CreateChecksItsFieldsInOrder)
{
	MakeMaterial(TEXT("M_ToolRock"));
	// Occupies the name used by the last row, so that row gets past the name, folder and parent
	// checks and fails on the existing asset.
	MakeMaterial(TEXT("M_ToolTaken"), TEXT("/Game/Materials/"));
	struct FCase { const char* Body; const TCHAR* Code; const TCHAR* Message; TArray<FString> Suggestions; };
	// Apart from the first, each row breaks one rule and keeps the rest of the body valid, so the
	// code it gets belongs to that rule. "/GameX" shows that sharing the first letters with /Game
	// is not enough: the match must end at a folder boundary. "/Game/Audit/../../Out" does start
	// with /Game/ but climbs out of it, and is refused as out of scope rather than as a bad folder
	// name.
	const FCase Cases[] = {
		{ "", TEXT("INVALID_JSON"), TEXT("Request body must be valid JSON"), {} },
		{ R"({"path": "/Game", "parent": "M_ToolRock"})", TEXT("MISSING_FIELD"), TEXT("'name' is required"), { TEXT("Check the required fields in the tool schema") } },
		{ R"({"name": "MI", "parent": "M_ToolRock"})", TEXT("MISSING_FIELD"), TEXT("'path' (destination folder, e.g. /Game/Materials) is required"), { TEXT("Check the required fields in the tool schema") } },
		{ R"({"name": "MI", "path": "/Game"})", TEXT("MISSING_FIELD"), TEXT("'parent' (the material/instance to inherit from) is required"), { TEXT("Check the required fields in the tool schema") } },
		{ R"({"name": "MI", "path": "/Engine/Materials", "parent": "M_ToolRock"})", TEXT("OUT_OF_SCOPE"), TEXT("path must be inside /Game/ (got '/Engine/Materials')"), { TEXT("New assets can only be created under /Game/") } },
		{ R"({"name": "MI", "path": "/GameX", "parent": "M_ToolRock"})", TEXT("OUT_OF_SCOPE"), TEXT("path must be inside /Game/ (got '/GameX')"), { TEXT("New assets can only be created under /Game/") } },
		{ R"({"name": "MI", "path": "/Game", "parent": "M_Nope"})", TEXT("PARENT_NOT_FOUND"), TEXT("Parent material not found: M_Nope"), { TEXT("Use search_assets to find the parent material's path") } },
		// Names and folders follow the one asset rule; an unsaved asset of the name exists as much as a saved one.
		{ R"({"name": "Sub/Dir/MI_Nested", "path": "/Game/Audit", "parent": "M_ToolRock"})", TEXT("INVALID_ASSET_NAME"), TEXT("'name' is not a valid asset name: 'Sub/Dir/MI_Nested' contains '/'"), { TEXT("Use letters, digits and underscores, e.g. BP_Door") } },
		{ R"({"name": "MI", "path": "/Game/Audit/../../Out", "parent": "M_ToolRock"})", TEXT("OUT_OF_SCOPE"), TEXT("path must be inside /Game/ (got '/Game/Audit/../../Out')"), { TEXT("New assets can only be created under /Game/") } },
		{ R"({"name": "MI", "path": "/Game/Bad Folder", "parent": "M_ToolRock"})", TEXT("INVALID_ASSET_PATH"), TEXT("'path' is not a valid folder: '/Game/Bad Folder' contains a space"), { TEXT("Folder names use letters, digits and underscores, e.g. /Game/Blueprints") } },
		{ R"({"name": "M_ToolTaken", "path": "/Game/Materials", "parent": "M_ToolRock"})", TEXT("ASSET_ALREADY_EXISTS"), TEXT("Asset already exists at '/Game/Materials/M_ToolTaken'"), { TEXT("Use a different name or path") } },
	};
	for (const FCase& Case : Cases)
	{
		// No row may create an asset, as several use the name MI in /Game. The body is printed on
		// failure to tell the rows apart.
		const FToolAnswer Answer = CreateInstance(Case.Body);
		EXPECT_EQ(Answer.ErrorCode, Case.Code) << Case.Body;
		EXPECT_EQ(Answer.Message, Case.Message) << Case.Body;
		EXPECT_EQ(Answer.Suggestions, Case.Suggestions) << Case.Body;
	}
}

TEST_F(FMaterialInstanceTest, SetsEachParameterKind)
{
	UMaterialInstanceConstant* Instance = MakeParameterInstance();
	UTexture2D* Texture = MakeTexture();
	// The type names are written as "scalar", "Vector" and "SWITCH" on purpose: the kind is
	// matched without regard to case. The texture is passed by its full object path.
	const FString Parameters = FString::Printf(TEXT("[{\"type\": \"scalar\", \"name\": \"Rough\", \"value\": 0.25},"
		"{\"type\": \"Vector\", \"name\": \"Tint\", \"value\": [1, 0, 0]},"
		"{\"type\": \"texture\", \"name\": \"Albedo\", \"value\": \"%s\"},"
		"{\"type\": \"SWITCH\", \"name\": \"UseDetail\", \"value\": true}]"), *Texture->GetPathName());
	// Taken after the instance is set up, so that the later comparison counts updates caused by
	// the request alone.
	const int32 UpdatesBefore = Instance->StandInUpdateCount;

	const FToolAnswer Answer = SetParameters(Parameters);
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Str(TEXT("instance")), Instance->GetPathName());
	// "failures" is a number, not a list; the reasons sit in the entries of "parameters".
	EXPECT_EQ(Answer.Num(TEXT("failures")), 0);
	EXPECT_EQ(Answer.Item(TEXT("parameters"), 1)->GetStringField(TEXT("name")), TEXT("Tint"));
	EXPECT_FLOAT_EQ(UMaterialEditingLibrary::GetMaterialInstanceScalarParameterValue(Instance, TEXT("Rough")), 0.25f);
	// Three components were sent, [1, 0, 0], and the missing alpha becomes 1.
	EXPECT_EQ(UMaterialEditingLibrary::GetMaterialInstanceVectorParameterValue(Instance, TEXT("Tint")), FLinearColor(1.0f, 0.0f, 0.0f, 1.0f));
	EXPECT_EQ(UMaterialEditingLibrary::GetMaterialInstanceTextureParameterValue(Instance, TEXT("Albedo")), Texture);
	EXPECT_TRUE(UMaterialEditingLibrary::GetMaterialInstanceStaticSwitchParameterValue(Instance, TEXT("UseDetail")));
	EXPECT_GT(Instance->StandInUpdateCount, UpdatesBefore);

	// Four entries were applied in one request, and a single undo step is expected to take them
	// back. The scalar list stands in for the other kinds here.
	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_EQ(Instance->ScalarParameterValues.Num(), 0) << "one undo reverts the request";
}

TEST_F(FMaterialInstanceTest, BadEntriesFailAloneWithTheirReason)
{
	UMaterialInstanceConstant* Instance = MakeParameterInstance();
	struct FCase { FString Entry; FString Error; };
	// Rows cover the shape of an entry, its type, its value and the lookup of its name on the
	// parent. Where the message quotes the entry after "received", it is written back as compact
	// JSON, without the spaces of the input. The wrapped row must not be unwrapped silently: its
	// inner object is a valid scalar entry, so accepting it would set Rough to 0.3. The last row
	// uses a name that exists but belongs to a scalar, so a parameter is matched by kind as well
	// as by name.
	const FCase Cases[] = {
		{ TEXT("\"Rough\""), TEXT("entry is not an object \u2014 received \"Rough\"; ") + FlatHint },
		{ TEXT("{\"type\": \"colour\", \"name\": \"Tint\", \"value\": 1}"), TEXT("unknown parameter type 'colour' (expected scalar, vector, texture, switch)") },
		{ TEXT("{\"type\": \"vector\", \"name\": \"Tint\", \"value\": [1, 0]}"), TEXT("vector value must be [r,g,b] or [r,g,b,a]") },
		{ TEXT("{\"type\": \"vector\", \"name\": \"Tint\", \"value\": {\"r\": 1}}"), TEXT("vector value must be [r,g,b] or [r,g,b,a]") },
		{ TEXT("{\"type\": \"texture\", \"name\": \"Albedo\", \"value\": \"/Game/Nope/T_Nope\"}"), TEXT("could not load texture '/Game/Nope/T_Nope'") },
		{ TEXT("{\"type\": \"texture\", \"name\": \"Albedo\", \"value\": \"\"}"), TEXT("could not load texture ''") },
		{ TEXT("{\"parameter\": {\"type\": \"scalar\", \"name\": \"Rough\", \"value\": 0.3}}"),
			TEXT("entry nests the parameter under 'parameter' \u2014 remove the wrapper; received {\"parameter\":{\"type\":\"scalar\",\"name\":\"Rough\",\"value\":0.3}}; ") + FlatHint },
		{ TEXT("{\"type\": \"scalar\", \"value\": 1}"), TEXT("'name' is required \u2014 received {\"type\":\"scalar\",\"value\":1}; ") + FlatHint },
		{ TEXT("{\"type\": \"scalar\", \"name\": \"Rough\"}"), TEXT("'value' is required \u2014 received {\"type\":\"scalar\",\"name\":\"Rough\"}; ") + FlatHint },
		{ TEXT("{\"type\": \"scalar\", \"name\": \"Rough\", \"value\": \"high\"}"), TEXT("scalar value must be a number") },
		{ TEXT("{\"type\": \"scalar\", \"name\": \"Gloss\", \"value\": 0.5}"), TEXT("scalar parameter 'Gloss' not found on the parent material") },
		{ TEXT("{\"type\": \"switch\", \"name\": \"Rough\", \"value\": true}"), TEXT("switch parameter 'Rough' not found on the parent material") },
	};
	for (const FCase& Case : Cases)
	{
		// Each row goes out as an array of one entry, against the same instance. The request
		// itself still succeeds, with the fault counted in "failures" and explained at index 0.
		const FToolAnswer Answer = SetParameters(TEXT("[") + Case.Entry + TEXT("]"));
		ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
		EXPECT_EQ(Answer.Num(TEXT("failures")), 1) << Utf8(Case.Entry);
		EXPECT_EQ(Error(Answer, 0), Case.Error) << Utf8(Case.Entry);
	}
	// An entry that is a plain string has no name to report, so the field is left out instead of
	// being sent empty.
	EXPECT_FALSE(SetParameters(TEXT("[\"Rough\"]")).Item(TEXT("parameters"), 0)->HasField(TEXT("name")));
	// Checked after all rows, since an override left by any of them would still be there.
	EXPECT_EQ(Instance->ScalarParameterValues.Num(), 0) << "nothing was set by a failing entry";

	// The bad entry sits between two good ones, to show that processing goes on after a failure.
	// The vector has five components: the first four are used, giving alpha 0.5, and the trailing
	// 9 is ignored.
	const FToolAnswer Mixed = SetParameters(TEXT("[{\"type\": \"scalar\", \"name\": \"Rough\", \"value\": 0.5}, {\"type\": \"scalar\"}, {\"type\": \"vector\", \"name\": \"Tint\", \"value\": [0, 1, 0, 0.5, 9]}]"));
	EXPECT_EQ(Mixed.Num(TEXT("failures")), 1);
	ASSERT_EQ(Mixed.Array(TEXT("parameters")).Num(), 3);
	// The index is the position in the request, with failed entries counted, so a caller can match
	// results to what was sent.
	EXPECT_EQ(Mixed.Item(TEXT("parameters"), 2)->GetNumberField(TEXT("index")), 2);
	EXPECT_TRUE(Mixed.Item(TEXT("parameters"), 2)->GetBoolField(TEXT("success")));
	EXPECT_FLOAT_EQ(UMaterialEditingLibrary::GetMaterialInstanceScalarParameterValue(Instance, TEXT("Rough")), 0.5f);
	EXPECT_EQ(UMaterialEditingLibrary::GetMaterialInstanceVectorParameterValue(Instance, TEXT("Tint")), FLinearColor(0.0f, 1.0f, 0.0f, 0.5f));
}

TEST_F(FMaterialInstanceTest, RequestErrors)
{
	// Supplies MI_Test and M_Parent, which the rows below refer to by name.
	MakeParameterInstance();
	struct FCase { FString Body; const TCHAR* Code; const TCHAR* Message; };
	// These faults stop the whole request, unlike a bad entry. The array [{}] holds one useless
	// entry so that it counts as non-empty and the check on the instance decides the outcome.
	// M_Parent exists but is a base material, and gets the same error as a name that does not
	// exist at all.
	const FCase Cases[] = {
		{ TEXT("{"), TEXT("INVALID_JSON"), TEXT("Request body must be valid JSON") },
		{ TEXT("{\"parameters\": [{}]}"), TEXT("MISSING_FIELD"), TEXT("'instance' is required") },
		{ TEXT("{\"instance\": \"MI_Test\", \"parameters\": []}"), TEXT("MISSING_FIELD"), TEXT("'parameters' must be a non-empty array") },
		{ TEXT("{\"instance\": \"M_Parent\", \"parameters\": [{}]}"), TEXT("INSTANCE_NOT_FOUND"), TEXT("Material Instance Constant not found: M_Parent") },
		{ TEXT("{\"instance\": \"MI_Nope\", \"parameters\": [{}]}"), TEXT("INSTANCE_NOT_FOUND"), TEXT("Material Instance Constant not found: MI_Nope") },
	};
	for (const FCase& Case : Cases)
	{
		const FToolAnswer Answer = Call(&FOrvaneAIModule::HandleSetMaterialInstanceParameter, Case.Body);
		EXPECT_EQ(Answer.ErrorCode, Case.Code) << Utf8(Case.Body);
		EXPECT_EQ(Answer.Message, Case.Message) << Utf8(Case.Body);
	}
	// The suggestion is compared as a whole array, so an additional hint would fail the test too.
	EXPECT_EQ(Call(&FOrvaneAIModule::HandleSetMaterialInstanceParameter, TEXT("{\"instance\": \"M_Parent\", \"parameters\": [{}]}")).Suggestions,
		TArray<FString>({ TEXT("Only Material Instance Constants (.uasset instances) can be edited this way") }));
}
