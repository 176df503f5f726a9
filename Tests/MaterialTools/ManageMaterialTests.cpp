// manage_material: blend mode, shading model, domain and two-sidedness.
#include "MaterialToolsTestSupport.h"

#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "StandIn/MaterialSeams.h"

using namespace MaterialToolsTest;

namespace
{
	// Sends JSON bodies to the manage_material handler and checks both the parsed answer and the
	// state of the material itself. A request can carry several settings, and the answer lists
	// those that took effect under "applied" and those refused under "rejected", next to the
	// resulting state. Later requests in a test build on what earlier ones left on the same
	// material, so their order matters. The last test sends its requests through
	// ExecuteHandlerDirect instead of the Manage helper.
	class FManageMaterialTest : public FMaterialToolsTest
	{
	protected:
		FToolAnswer Manage(const char* Body) { return Call(&FOrvaneAIModule::HandleManageMaterial, Body); }

		// Flattens a list of the answer into one string, so a single comparison covers content,
		// count and order. Two entries come out as "blend_mode=Translucent; two_sided=true"; an
		// empty list gives an empty string.
		static FString Entries(const FToolAnswer& Answer, const TCHAR* List, const TCHAR* Key)
		{
			TArray<FString> Texts;
			for (const TSharedPtr<FJsonValue>& Value : Answer.Array(List))
			{
				Texts.Add(Value->AsObject()->GetStringField(TEXT("field")) + TEXT("=") + Value->AsObject()->GetStringField(Key));
			}
			return FString::Join(Texts, TEXT("; "));
		}
	};
}

TEST_F(FManageMaterialTest, AppliesSettingsAndReportsThemBack)
{
	UMaterial* Material = MakeMaterial();
	const int32 CompilesBefore = UE::StandIn::GetMaterialCompileCount();
	// The body names two_sided first, yet the applied list is expected to start with blend_mode:
	// the order follows the handler's fields, not the request.
	const FToolAnswer Answer = Manage(R"({"material": "M_Test", "two_sided": true, "blend_mode": "Translucent", "shading_model": "MSM_Unlit"})");
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	EXPECT_EQ(Answer.Str(TEXT("material")), Material->GetPathName());
	EXPECT_EQ(Entries(Answer, TEXT("applied"), TEXT("value")), TEXT("blend_mode=Translucent; shading_model=MSM_Unlit; two_sided=true")) << "in field order";
	EXPECT_EQ(Answer.Array(TEXT("rejected")).Num(), 0);
	// The applied list echoes the spelling sent, "Translucent", while the state fields give the
	// full enum name.
	EXPECT_EQ(Answer.Str(TEXT("blend_mode")), TEXT("BLEND_Translucent"));
	EXPECT_EQ(Answer.Str(TEXT("shading_model")), TEXT("MSM_Unlit"));
	EXPECT_EQ(Answer.Str(TEXT("domain")), TEXT("MD_Surface"));
	EXPECT_TRUE(Answer.Bool(TEXT("two_sided")));
	EXPECT_EQ(Material->GetBlendMode(), BLEND_Translucent);
	EXPECT_TRUE(Material->IsTwoSided());
	EXPECT_GT(UE::StandIn::GetMaterialCompileCount(), CompilesBefore);

	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_EQ(Material->GetBlendMode(), BLEND_Opaque) << "one undo reverts the request";
	EXPECT_FALSE(Material->IsTwoSided());
}

TEST_F(FManageMaterialTest, UnknownValuesAreRejectedAloneAndMaxEntriesAreNoValues)
{
	UMaterial* Material = MakeMaterial();
	// Two bad values and one good one: the request still succeeds, and the domain is set although
	// the other two are refused.
	const FToolAnswer Answer = Manage(R"({"material": "M_Test", "blend_mode": "Glass", "shading_model": "NUM", "domain": "PostProcess"})");
	ASSERT_TRUE(Answer.bSuccess);
	EXPECT_EQ(Entries(Answer, TEXT("applied"), TEXT("value")), TEXT("domain=PostProcess"));
	EXPECT_EQ(Entries(Answer, TEXT("rejected"), TEXT("error")),
		TEXT("blend_mode=unknown blend mode 'Glass' (e.g. Opaque, Masked, Translucent, Additive, Modulate); ")
		TEXT("shading_model=unknown shading model 'NUM' (e.g. DefaultLit, Unlit, Subsurface, ClearCoat)"));
	EXPECT_EQ(Material->MaterialDomain, MD_PostProcess);

	// The closing MAX entry of an enum is a real name to reflection, so it must be refused with
	// its prefix and without it.
	const FToolAnswer Max = Manage(R"({"material": "M_Test", "blend_mode": "BLEND_MAX", "domain": "MAX"})");
	EXPECT_EQ(Entries(Max, TEXT("rejected"), TEXT("error")),
		TEXT("blend_mode=unknown blend mode 'BLEND_MAX' (e.g. Opaque, Masked, Translucent, Additive, Modulate); ")
		TEXT("domain=unknown domain 'MAX' (e.g. Surface, DeferredDecal, LightFunction, PostProcess, UI)"));
	EXPECT_EQ(Material->GetBlendMode(), BLEND_Opaque);

	EXPECT_EQ(Manage(R"({"material": "M_Test", "blend_mode": "BLEND_Masked"})").Str(TEXT("blend_mode")), TEXT("BLEND_Masked"));
	// A body with no settings is a valid query: it changes nothing and reports the domain set by
	// the first request.
	const FToolAnswer Nothing = Manage(R"({"material": "M_Test"})");
	ASSERT_TRUE(Nothing.bSuccess);
	EXPECT_EQ(Nothing.Array(TEXT("applied")).Num() + Nothing.Array(TEXT("rejected")).Num(), 0);
	EXPECT_EQ(Nothing.Str(TEXT("domain")), TEXT("MD_PostProcess"));
}

TEST_F(FManageMaterialTest, WorksOnTheWorkingCopyAndRefusesInstances)
{
	UMaterial* Material = MakeMaterial();
	IMaterialEditor* Editor = OpenEditor(Material);
	ASSERT_NE(Editor, nullptr);
	const int32 RefreshesBefore = Editor->StandInGetRefreshCount();
	// With a material editor open, the change lands on the editor's working copy and refreshes
	// that editor. The asset stays Opaque.
	const FToolAnswer Answer = Manage(R"({"material": "M_Test", "blend_mode": "Masked"})");
	EXPECT_EQ(Answer.Str(TEXT("blend_mode")), TEXT("BLEND_Masked"));
	EXPECT_EQ(WorkingCopy(Editor)->GetBlendMode(), BLEND_Masked);
	EXPECT_EQ(Material->GetBlendMode(), BLEND_Opaque);
	EXPECT_GT(Editor->StandInGetRefreshCount(), RefreshesBefore);

	MakeInstance(Material);
	// The instance exists, so the error comes from its kind, not from a failed name lookup.
	const FToolAnswer Instance = Manage(R"({"material": "MI_Test", "two_sided": true})");
	EXPECT_EQ(Instance.ErrorCode, TEXT("MATERIAL_NOT_FOUND"));
	EXPECT_EQ(Instance.Message, TEXT("Base material not found (instances inherit settings): MI_Test"));
	EXPECT_EQ(Instance.Suggestions.Num(), 0);
	EXPECT_EQ(Manage(R"({"material": ""})").Message, TEXT("'material' is required"));
	// The text null parses as JSON but is no object, and is answered like malformed input.
	EXPECT_EQ(Manage("null").ErrorCode, TEXT("INVALID_JSON"));
}

TEST_F(FManageMaterialTest, AgentDispatchAndRoutesReachTheMaterialTools)
{
	MakeMaterial();
	const TSharedRef<FJsonObject> Body = MakeShared<FJsonObject>();
	Body->SetStringField(TEXT("material"), TEXT("M_Test"));
	const FToolAnswer Direct = ParseEnvelope(Module->ExecuteHandlerDirect(&FOrvaneAIModule::HandleMaterialOverview, Body));
	EXPECT_TRUE(Direct.bSuccess) << Utf8(Direct.Raw);
	// The same body object is reused with the name replaced, so the error shows that the second
	// handler read the new value.
	Body->SetStringField(TEXT("material"), TEXT("M_Nope"));
	EXPECT_EQ(ParseEnvelope(Module->ExecuteHandlerDirect(&FOrvaneAIModule::HandleCompileMaterial, Body)).ErrorCode, TEXT("MATERIAL_NOT_FOUND"));
}
