// create_material_expression: adds one expression node, by a friendly class name, to a base material's graph in
// one undo step.
#include "Material/OrvaneAIMaterialTools.h"
#include "Material/OrvaneAIMaterialToolsShared.h"

#include "Dom/JsonObject.h"
#include "HttpServerRequest.h"
#include "MaterialEditingLibrary.h"
#include "Materials/Material.h"
#include "Materials/MaterialExpression.h"
#include "Materials/MaterialExpressionParameter.h"
#include "Common/OrvaneAINames.h"
#include "Module/OrvaneAIModule.h"
#include "Common/OrvaneAIRequestValues.h"
#include "ScopedTransaction.h"

using namespace MaterialToolHelpers;

// ----------------------------------------------------------------------------------------------------------
// create_material_expression

bool FOrvaneAIModule::HandleCreateMaterialExpression(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	const TSharedPtr<FJsonObject> Body = ParseBodyOrAnswer(Request, OnComplete);
	FString MaterialText;
	FString NodeText;
	// The checks run left to right and stop at the first failure, so a request that lacks both
	// fields gets one answer, not two.
	if (!Body.IsValid()
		|| !ReadRequiredText(Body, TEXT("material"), MaterialRequiredMessage, OnComplete, MaterialText)
		|| !ReadRequiredText(Body, TEXT("node"), TEXT("'node' (expression type, e.g. \"Multiply\") is required"), OnComplete, NodeText))
	{
		return true;
	}
	UMaterial* Material = FindBaseMaterialOrAnswer(MaterialText, TEXT("Base material not found (instances cannot hold expressions): %s"), OnComplete);
	if (!Material) { return true; }

	TArray<FString> Candidates;
	// Candidates is filled for the error answer only: near matches lead the suggestions, and
	// without them the general hint stands alone.
	UClass* ExpressionClass = OrvaneAIUtils::ResolveMaterialExpressionClass(NodeText, &Candidates);
	if (!ExpressionClass)
	{
		TArray<FString> Suggestions;
		if (Candidates.Num() > 0) { Suggestions.Add(FString::Printf(TEXT("Did you mean: %s"), *FString::Join(Candidates, TEXT(", ")))); }
		Suggestions.Add(TEXT("Use the friendly node name, e.g. Multiply, Add, Lerp, TextureSample, ScalarParameter, Constant3Vector"));
		SendError(OnComplete, TEXT("UNKNOWN_NODE_TYPE"), FString::Printf(TEXT("Could not resolve expression type '%s'"), *NodeText), Suggestions);
		return true;
	}

	// Both coordinates start at 0, and only a Refused result ends the request. This runs before
	// the transaction opens, so a bad position leaves no undo entry.
	int32 PosX = 0;
	int32 PosY = 0;
	FString PositionError;
	for (const TPair<const TCHAR*, int32*>& Coordinate : { TPair<const TCHAR*, int32*>(TEXT("pos_x"), &PosX), TPair<const TCHAR*, int32*>(TEXT("pos_y"), &PosY) })
	{
		if (OrvaneAIRequestValues::ReadInt32Field(*Body, Coordinate.Key, MIN_int32, MAX_int32, *Coordinate.Value, PositionError) == OrvaneAIRequestValues::EWholeNumber::Refused)
		{
			SendError(OnComplete, TEXT("INVALID_VALUE"), PositionError);
			return true;
		}
	}

	FString ParameterName;
	Body->TryGetStringField(TEXT("parameter_name"), ParameterName);
	// An empty name skips the check through a default FCheck, which has to count as accepted for
	// unnamed nodes to get past this line.
	if (const OrvaneAINames::FCheck Named = ParameterName.IsEmpty() ? OrvaneAINames::FCheck() : OrvaneAINames::CheckName(ParameterName, TEXT("parameter_name"), OrvaneAINames::ENameKind::Label); !Named.IsAccepted())
	{
		SendError(OnComplete, Named.ErrorCode, Named.Message, { Named.Suggestion });
		return true;
	}

	IMaterialEditor* Editor = nullptr;
	UMaterial* Target = ResolveMaterialEditTarget(Material, Editor);
	// Opened once all input has been accepted; it closes when the handler returns, so creating and
	// naming the node undo together.
	FScopedTransaction Transaction(NSLOCTEXT("OrvaneAI", "CreateMaterialExpression", "Create Material Expression"));
	// The material is recorded before its expression list changes; recorded later, undo would have
	// no earlier state to go back to.
	Target->Modify(true);
	UMaterialExpression* Expression = UMaterialEditingLibrary::CreateMaterialExpression(Target, ExpressionClass, PosX, PosY);
	if (!Expression)
	{
		// Cancelling keeps the failed attempt out of the undo history.
		Transaction.Cancel();
		SendError(OnComplete, TEXT("CREATE_FAILED"), FString::Printf(TEXT("Failed to create '%s'"), *NodeText));
		return true;
	}
	if (!ParameterName.IsEmpty())
	{
		// Only classes derived from UMaterialExpressionParameter take the name here; any other
		// node is created without it. The text passed CheckName above before it becomes an FName.
		if (UMaterialExpressionParameter* Parameter = Cast<UMaterialExpressionParameter>(Expression))
		{
			Parameter->ParameterName = FName(*ParameterName);
			Parameter->MarkPackageDirty();
		}
	}
	// Synced after the name is set, so an open editor is brought up to date with the finished node
	// and not a half-made one. The answer is serialized from that same state.
	SyncOpenMaterialEditor(Editor, Target);

	const TSharedPtr<FJsonObject> Result = SerializeMaterialExpression(Expression);
	Result->SetStringField(TEXT("note"), TEXT("Node created. Use edit_material to set property values and wire connections by this node's id, then compile_material to verify."));
	SendSuccess(OnComplete, Result);
	return true;
}
