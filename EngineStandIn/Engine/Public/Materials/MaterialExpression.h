// UMaterialExpression: one node of a material's (or material function's) expression graph.
//
// - Inputs are the class's reflected FExpressionInput properties, in property order (the expression's own class
//   first, as the reflection iterates); links are stored on the receiving input only (Expression, OutputIndex).
//   GetInput(I) is null past the end and for an input the class hides (property metadata "StandInHidden"), so
//   indices may have gaps. GetInputName(I): the property's "DisplayName" metadata, else its name, except that an
//   input property named "Input" is unnamed (empty): single-input nodes show a bare pin.
// - Outputs are fixed per class (built when the object is made): one unnamed output unless the class's table
//   entry says otherwise (vector constants and parameters add masked channel outputs, texture samples RGB, R, G,
//   B, A, RGBA; function outputs have none).
// - Names are unique per material (`MaterialExpressionMultiply_2`); UMaterialEditingLibrary makes them.
// - GetCaption(Lines) gives the node's title lines: the class's "DisplayName" metadata, else its name without
//   "MaterialExpression"; parameter nodes add their parameter name first.
#pragma once

#include "CoreMinimal.h"
#include "CoreUObject.h"

class UMaterial;
class UMaterialFunction;
class UEdGraphNode;
class FStructProperty;
class UMaterialExpression;

struct ENGINE_API FExpressionInput
{
	static UScriptStruct* StaticStruct();

	/** The expression that feeds this input, or null. */
	TObjectPtr<UMaterialExpression> Expression;
	/** Which output of that expression. */
	int32 OutputIndex = 0;
	/** Name of the input shown on a material function call. */
	FName InputName;
	int32 Mask = 0;
	int32 MaskR = 0;
	int32 MaskG = 0;
	int32 MaskB = 0;
	int32 MaskA = 0;

	bool IsConnected() const { return Expression != nullptr; }
	void Connect(int32 InOutputIndex, UMaterialExpression* InExpression);
	UMaterialExpression* GetTracedInput() const { return Expression; }
};

struct ENGINE_API FExpressionOutput
{
	FName OutputName;
	int32 Mask = 0;
	int32 MaskR = 0;
	int32 MaskG = 0;
	int32 MaskB = 0;
	int32 MaskA = 0;

	FExpressionOutput() = default;
	explicit FExpressionOutput(FName InOutputName, int32 InMask = 0, int32 InMaskR = 0, int32 InMaskG = 0, int32 InMaskB = 0, int32 InMaskA = 0)
		: OutputName(InOutputName), Mask(InMask), MaskR(InMaskR), MaskG(InMaskG), MaskB(InMaskB), MaskA(InMaskA) {}
};

class ENGINE_API UMaterialExpression : public UObject
{
	DECLARE_CLASS(UMaterialExpression, UObject, CLASS_Abstract, CASTCLASS_None, TEXT("/Script/Engine"), ENGINE_API)
public:
	UMaterialExpression() = default;

	int32 MaterialExpressionEditorX = 0;
	int32 MaterialExpressionEditorY = 0;
	/** The graph node that shows this expression in an open material graph (not saved). */
	TObjectPtr<UEdGraphNode> GraphNode;
	FGuid MaterialExpressionGuid;
	/** The material that owns this expression (null inside a material function). */
	TObjectPtr<UMaterial> Material;
	/** The material function that owns this expression (null inside a material). */
	TObjectPtr<UMaterialFunction> Function;
	FString Desc;
	bool bRealtimePreview = false;
	bool bNeedToUpdatePreview = false;
	bool bIsParameterExpression = false;
	bool bShowOutputNameOnPin = false;
	bool bShowMaskColorsOnPin = true;
	bool bHidePreviewWindow = false;
	bool bCollapsed = false;
	bool bShaderInputData = false;
	bool bShowInputs = true;
	bool bShowOutputs = true;
	/** The outputs (see the file comment); not reflected, fixed by the class. */
	TArray<FExpressionOutput> Outputs;

	void PostInitProperties() override;

	// Inputs
	virtual FExpressionInput* GetInput(int32 InputIndex);
	virtual FName GetInputName(int32 InputIndex) const;
	/** The inputs that are shown, without gaps. */
	TArray<FExpressionInput*> GetInputs();
	TArray<FExpressionInput*> GetInputsView() { return GetInputs(); }
	/** How many input slots the class has (shown or hidden). */
	virtual int32 CountInputs() const;
	virtual bool IsInputConnectionRequired(int32 InputIndex) const;

	// Outputs
	virtual TArray<FExpressionOutput>& GetOutputs() { return Outputs; }

	// Display
	virtual void GetCaption(TArray<FString>& OutCaptions) const;
	virtual FText GetCreationName() const;
	virtual FString GetDescription() const;
	virtual bool HasAParameterName() const { return false; }
	virtual FName GetParameterName() const { return NAME_None; }
	virtual void SetParameterName(const FName& Name) {}

	/** A new GUID for copies and new nodes. */
	void UpdateMaterialExpressionGuid(bool bForceGeneration, bool bAllowMarkingPackageDirty);
	/** True when the expression (or one of its inputs) uses this expression: a link from it would make a loop. */
	bool ContainsInputLoop(UMaterialExpression* Candidate);
	/** Stand-in: the reflected input property of an index (null past the end). */
	FStructProperty* StandInGetInputProperty(int32 InputIndex) const;
	/** Stand-in: the outputs a class has (used when the object is made; function calls take theirs from the function). */
	virtual void StandInBuildOutputs();
};
