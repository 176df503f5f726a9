/*
 * Gives expressions their pins, captions and ids. Inputs come from reflection, as the
 * FExpressionInput properties of the class in iteration order, and outputs from a table searched
 * by class name when the object is initialised. Function calls instead take their pins from the
 * called function and rebuild them whenever it is set or refreshed. An input index means a
 * position in that property walk, or in FunctionInputs for a call, so the methods taking one must
 * agree on the order.
 */
#include "Materials/MaterialExpression.h"

#include "Materials/Material.h"
#include "Materials/MaterialExpressionFunctionInput.h"
#include "Materials/MaterialExpressionFunctionOutput.h"
#include "Materials/MaterialExpressionMaterialFunctionCall.h"
#include "Materials/MaterialExpressionParameter.h"
#include "Materials/MaterialExpressionTextureSampleParameter.h"
#include "Materials/MaterialFunction.h"
#include "UObject/UnrealType.h"

namespace
{
	const TCHAR* const ExpressionPrefix = TEXT("MaterialExpression");

	bool IsExpressionInputProperty(const FProperty* Property)
	{
		const FStructProperty* Struct = CastField<FStructProperty>(Property);
		// The struct must match exactly: a property of a struct derived from FExpressionInput, or
		// a TArray of inputs, does not count as a pin.
		return Struct && Struct->Struct == FExpressionInput::StaticStruct();
	}

	FString ShortClassName(const UClass* Class)
	{
		FString Name = Class->GetName();
		// MaterialExpressionAdd becomes Add; a name without the prefix stays whole.
		if (Name.StartsWith(ExpressionPrefix, ESearchCase::IgnoreCase)) { Name.RightChopInline(FCString::Strlen(ExpressionPrefix)); }
		return Name;
	}

	struct FOutputShape
	{
		const TCHAR* ClassName;
		// A plain function pointer, so the lambdas in the table cannot capture, and the outputs
		// are built when asked for instead of at start-up.
		TArray<FExpressionOutput> (*Make)();
	};

	// Builds a combined output followed by one output per channel. The arguments after the name
	// are the mask flag and then R, G, B, A. ChannelOutputs(2, false) gives three unnamed outputs
	// with masks 1100, 1000 and 0100. ChannelOutputs(4, true) gives six: RGB, R, G, B, A and RGBA.
	// Channels must not exceed 4, the length of Names.
	TArray<FExpressionOutput> ChannelOutputs(int32 Channels, bool bNamed)
	{
		static const TCHAR* const Names[] = { TEXT("R"), TEXT("G"), TEXT("B"), TEXT("A") };
		TArray<FExpressionOutput> Outputs;
		// The combined value sits at index 0. The named form leaves alpha out of it because a
		// separate RGBA output closes the list.
		Outputs.Add(FExpressionOutput(bNamed ? FName(TEXT("RGB")) : NAME_None, 1, 1, Channels > 1 ? 1 : 0, Channels > 2 ? 1 : 0, Channels > 3 && !bNamed ? 1 : 0));
		for (int32 Channel = 0; Channel < Channels; ++Channel)
		{
			Outputs.Add(FExpressionOutput(bNamed ? FName(Names[Channel]) : NAME_None, 1, Channel == 0, Channel == 1, Channel == 2, Channel == 3));
		}
		if (bNamed) { Outputs.Add(FExpressionOutput(FName(TEXT("RGBA")), 1, 1, 1, 1, 1)); }
		return Outputs;
	}

	/** Classes whose outputs differ from one unnamed output; subclasses take their nearest listed parent's shape. */
	const FOutputShape OutputShapes[] = {
		{ TEXT("MaterialExpressionConstant2Vector"), [] { return ChannelOutputs(2, false); } },
		{ TEXT("MaterialExpressionConstant3Vector"), [] { return ChannelOutputs(3, false); } },
		{ TEXT("MaterialExpressionConstant4Vector"), [] { return ChannelOutputs(4, false); } },
		{ TEXT("MaterialExpressionVectorParameter"), [] { return ChannelOutputs(4, false); } },
		{ TEXT("MaterialExpressionVertexColor"), [] { return ChannelOutputs(4, false); } },
		{ TEXT("MaterialExpressionTextureSample"), [] { return ChannelOutputs(4, true); } },
		{ TEXT("MaterialExpressionTextureObjectParameter"), [] { return TArray<FExpressionOutput>{ FExpressionOutput() }; } },
	};
}

// Replaces only the source and its output index; other fields such as InputName stay. A null
// expression disconnects the input.
void FExpressionInput::Connect(int32 InOutputIndex, UMaterialExpression* InExpression)
{
	OutputIndex = InOutputIndex;
	Expression = InExpression;
}

void UMaterialExpression::PostInitProperties()
{
	Super::PostInitProperties();
	StandInBuildOutputs();
}

void UMaterialExpression::StandInBuildOutputs()
{
	// Walks from the object's own class towards the root, so an entry for a class beats one for
	// its parent, whatever their order in the table.
	for (const UClass* Class = GetClass(); Class; Class = Class->GetSuperClass())
	{
		for (const FOutputShape& Shape : OutputShapes)
		{
			if (Class->GetName() == Shape.ClassName)
			{
				Outputs = Shape.Make();
				return;
			}
		}
	}
	Outputs = { FExpressionOutput() };
}

FStructProperty* UMaterialExpression::StandInGetInputProperty(int32 InputIndex) const
{
	if (InputIndex < 0) { return nullptr; }
	int32 Index = 0;
	for (TFieldIterator<FProperty> It(GetClass()); It; ++It)
	{
		if (!IsExpressionInputProperty(*It)) { continue; }
		// The index advances on input properties alone. With an input A, a float and an input B,
		// index 1 is B.
		if (Index++ == InputIndex) { return CastField<FStructProperty>(*It); }
	}
	return nullptr;
}

// Counts hidden inputs too, so it can exceed the length of GetInputs. With three inputs, one of
// them hidden, this returns 3 and GetInputs returns 2 entries.
int32 UMaterialExpression::CountInputs() const
{
	int32 Count = 0;
	for (TFieldIterator<FProperty> It(GetClass()); It; ++It)
	{
		Count += IsExpressionInputProperty(*It) ? 1 : 0;
	}
	return Count;
}

FExpressionInput* UMaterialExpression::GetInput(int32 InputIndex)
{
	FStructProperty* Property = StandInGetInputProperty(InputIndex);
	// A hidden input gives null but still uses up its index, which keeps the numbers of the inputs
	// after it unchanged.
	if (!Property || Property->GetBoolMetaData(TEXT("StandInHidden"))) { return nullptr; }
	return Property->ContainerPtrToValuePtr<FExpressionInput>(this);
}

FName UMaterialExpression::GetInputName(int32 InputIndex) const
{
	const FStructProperty* Property = StandInGetInputProperty(InputIndex);
	if (!Property) { return NAME_None; }
	// Metadata beats the property name, and an empty DisplayName marks the pin as unnamed. A
	// property called Input is unnamed as well.
	if (const FString* DisplayName = Property->FindMetaData(TEXT("DisplayName"))) { return DisplayName->IsEmpty() ? NAME_None : FName(**DisplayName); }
	return Property->GetFName() == FName(TEXT("Input")) ? NAME_None : Property->GetFName();
}

TArray<FExpressionInput*> UMaterialExpression::GetInputs()
{
	TArray<FExpressionInput*> Inputs;
	const int32 Count = CountInputs();
	for (int32 Index = 0; Index < Count; ++Index)
	{
		// Skipped entries close up, so a position in this array is not an input index once a
		// hidden input comes before it.
		if (FExpressionInput* Input = GetInput(Index)) { Inputs.Add(Input); }
	}
	return Inputs;
}

bool UMaterialExpression::IsInputConnectionRequired(int32 InputIndex) const
{
	const FStructProperty* Property = StandInGetInputProperty(InputIndex);
	// Inputs are required unless their metadata says false; absent metadata therefore means
	// required.
	return Property && !Property->GetMetaData(TEXT("RequiredInput")).Equals(TEXT("false"), ESearchCase::IgnoreCase);
}

void UMaterialExpression::GetCaption(TArray<FString>& OutCaptions) const
{
	if (const FString* DisplayName = GetClass()->FindMetaData(FName(TEXT("DisplayName"))))
	{
		OutCaptions.Add(*DisplayName);
		return;
	}
	OutCaptions.Add(ShortClassName(GetClass()));
}

FText UMaterialExpression::GetCreationName() const
{
	TArray<FString> Captions;
	GetCaption(Captions);
	// Takes the last caption because parameters put their own name first. A scalar parameter named
	// Roughness with no DisplayName has the captions Roughness and ScalarParameter, and the
	// creation name is ScalarParameter.
	return FText::FromString(Captions.Num() > 0 ? Captions.Last() : ShortClassName(GetClass()));
}

FString UMaterialExpression::GetDescription() const
{
	return Desc.IsEmpty() ? GetCreationName().ToString() : Desc;
}

void UMaterialExpression::UpdateMaterialExpressionGuid(bool bForceGeneration, bool bAllowMarkingPackageDirty)
{
	// A valid id is kept unless a new one is forced, and the package is marked dirty only when the
	// id really changes.
	if (bForceGeneration || !MaterialExpressionGuid.IsValid())
	{
		MaterialExpressionGuid = FGuid::NewGuid();
		if (bAllowMarkingPackageDirty) { MarkPackageDirty(); }
	}
}

// Searches upstream through the inputs for Candidate, starting with this expression, so passing
// the expression itself returns true. If A is fed by B and B by C, A finds C but C does not find
// A.
bool UMaterialExpression::ContainsInputLoop(UMaterialExpression* Candidate)
{
	TArray<UMaterialExpression*> Stack = { this };
	TSet<UMaterialExpression*> Seen;
	while (Stack.Num() > 0)
	{
		UMaterialExpression* Current = Stack.Pop();
		// Skipping visited nodes ends the search on graphs that already contain a cycle, and
		// spares shared nodes a second visit.
		if (!Current || Seen.Contains(Current)) { continue; }
		if (Current == Candidate) { return true; }
		Seen.Add(Current);
		for (FExpressionInput* Input : Current->GetInputs()) { Stack.Add(Input->Expression); }
	}
	return false;
}

// ---------------------------------------------------------------------------------------------
// Parameters

void UMaterialExpressionParameter::GetCaption(TArray<FString>& OutCaptions) const
{
	OutCaptions.Add(ParameterName.ToString());
	Super::GetCaption(OutCaptions);
}

void UMaterialExpressionTextureSampleParameter::GetCaption(TArray<FString>& OutCaptions) const
{
	OutCaptions.Add(ParameterName.ToString());
	Super::GetCaption(OutCaptions);
}

// ---------------------------------------------------------------------------------------------
// Function inputs, outputs and calls

void UMaterialExpressionFunctionInput::GetCaption(TArray<FString>& OutCaptions) const
{
	// Super is not called, so this text also serves as the creation name.
	OutCaptions.Add(FString::Printf(TEXT("Input %s"), *InputName.ToString()));
}

void UMaterialExpressionFunctionOutput::GetCaption(TArray<FString>& OutCaptions) const
{
	OutCaptions.Add(FString::Printf(TEXT("Output %s"), *OutputName.ToString()));
}

bool UMaterialExpressionMaterialFunctionCall::SetMaterialFunction(UMaterialFunctionInterface* NewMaterialFunction)
{
	// A function that calls the function it sits in would recurse forever when compiled.
	if (NewMaterialFunction && Function == NewMaterialFunction) { return false; }
	MaterialFunction = NewMaterialFunction;
	// Emptying the inputs before the update leaves it no old links to restore, so setting a
	// function drops the connections. Calling UpdateFromFunctionResource alone keeps them.
	FunctionInputs.Reset();
	FunctionOutputs.Reset();
	UpdateFromFunctionResource();
	return true;
}

void UMaterialExpressionMaterialFunctionCall::UpdateFromFunctionResource()
{
	// Links live inside FunctionInputs, so they are copied before the reset.
	const TArray<FFunctionExpressionInput> OldInputs = FunctionInputs;
	FunctionInputs.Reset();
	FunctionOutputs.Reset();
	if (MaterialFunction) { MaterialFunction->GetInputsAndOutputs(FunctionInputs, FunctionOutputs); }
	for (FFunctionExpressionInput& Input : FunctionInputs)
	{
		for (const FFunctionExpressionInput& Old : OldInputs)
		{
			// Matching by id lets a link survive renaming or reordering of the function's inputs.
			// An input whose id is gone loses its link.
			if (Old.ExpressionInputId == Input.ExpressionInputId) { Input.Input.Connect(Old.Input.OutputIndex, Old.Input.Expression); }
		}
	}
	// Has to come last, since the outputs are read from the refilled FunctionOutputs.
	StandInBuildOutputs();
}

FExpressionInput* UMaterialExpressionMaterialFunctionCall::GetInput(int32 InputIndex)
{
	// Points into the array, so the result is invalid after the next UpdateFromFunctionResource.
	return FunctionInputs.IsValidIndex(InputIndex) ? &FunctionInputs[InputIndex].Input : nullptr;
}

FName UMaterialExpressionMaterialFunctionCall::GetInputName(int32 InputIndex) const
{
	if (!FunctionInputs.IsValidIndex(InputIndex) || !FunctionInputs[InputIndex].ExpressionInput) { return NAME_None; }
	return FunctionInputs[InputIndex].ExpressionInput->InputName;
}

void UMaterialExpressionMaterialFunctionCall::GetCaption(TArray<FString>& OutCaptions) const
{
	OutCaptions.Add(MaterialFunction ? MaterialFunction->GetName() : FString(TEXT("Unspecified Function")));
}

void UMaterialExpressionMaterialFunctionCall::StandInBuildOutputs()
{
	Outputs.Reset();
	for (const FFunctionExpressionOutput& Output : FunctionOutputs)
	{
		// One output per entry in the same order, so an OutputIndex is also an index into
		// FunctionOutputs.
		Outputs.Add(FExpressionOutput(Output.ExpressionOutput ? Output.ExpressionOutput->OutputName : NAME_None));
	}
}
