/*
 * Walks a material's graph from its connected property inputs back to the nodes that feed them,
 * giving each value a type and collecting errors, instruction costs and sample counts. Run loops
 * over the properties and picks the vertex or pixel shader before it descends. The descent is
 * recursive: TypeOfInput asks TypeOfOutput, which asks Compile, which asks TypeOf, which reads the
 * node's own inputs the same way. Compile keeps finished types, so a shared node is checked once,
 * while Counted is kept per shader so that its cost can land in both. Where no type can be settled
 * the value is Unknown, and later checks pass over it.
 */
#include "MaterialTranslator.h"

#include "Materials/Material.h"
#include "Materials/MaterialExpressionFunctionInput.h"
#include "Materials/MaterialExpressionTextureSample.h"
#include "UObject/UnrealType.h"

namespace
{
	// None and Unknown both fail IsKnown but are not interchangeable: NumberInput replaces None by
	// a default width, while Unknown travels on and silences later checks.
	enum class EValueKind : uint8 { None, Float, Texture, StaticBool, Unknown };

	/** The type of a value in the shader: a float of Components (1 to 4), a texture, a static bool; None for a
	 *  value that is not there (an input with nothing connected), Unknown where the stand-in cannot tell. */
	struct FValueType
	{
		EValueKind Kind = EValueKind::None;
		// Has a meaning for Float alone; Of leaves it 0 for the other kinds.
		int32 Components = 0;

		static FValueType Float(int32 Count) { return { EValueKind::Float, Count }; }
		static FValueType Of(EValueKind Kind) { return { Kind, 0 }; }
		bool IsFloat() const { return Kind == EValueKind::Float; }
		bool IsKnown() const { return Kind != EValueKind::None && Kind != EValueKind::Unknown; }

		FString ToString() const
		{
			switch (Kind)
			{
			// One component prints as "float" and three as "float3". None has no text of its own
			// and prints as "unknown".
			case EValueKind::Float: return Components == 1 ? FString(TEXT("float")) : FString::Printf(TEXT("float%d"), Components);
			case EValueKind::Texture: return TEXT("texture");
			case EValueKind::StaticBool: return TEXT("static bool");
			default: return TEXT("unknown");
			}
		}
	};

	/** What a material property takes: a float of that many components, or a value the stand-in does not check. */
	int32 PropertyComponents(EMaterialProperty Property)
	{
		// A result of 0 means no width to check: Run then skips the cast check, though what feeds
		// the property has been compiled and counted.
		switch (Property)
		{
		case MP_EmissiveColor: case MP_BaseColor: case MP_Normal: case MP_Tangent: case MP_WorldPositionOffset: case MP_SubsurfaceColor: return 3;
		case MP_Refraction: return 2;
		case MP_Opacity: case MP_OpacityMask: case MP_Metallic: case MP_Specular: case MP_Roughness: case MP_Anisotropy: case MP_CustomData0:
		case MP_CustomData1: case MP_AmbientOcclusion: case MP_PixelDepthOffset: case MP_SurfaceThickness: case MP_Displacement: return 1;
		default: return 0;
		}
	}

	bool IsVertexProperty(EMaterialProperty Property)
	{
		// The answer decides which shader pays for the whole subgraph behind the property.
		return Property == MP_WorldPositionOffset || Property == MP_Displacement;
	}

	int32 CountMask(int32 R, int32 G, int32 B, int32 A)
	{
		// Any non-zero flag counts as one channel, so 1, 1, 0, 0 gives 2.
		return (R ? 1 : 0) + (G ? 1 : 0) + (B ? 1 : 0) + (A ? 1 : 0);
	}

	/** The most derived of the expression's classes whose name (without its prefix) is in the list of kinds a
	 *  rule names; empty when none is. */
	FString KindOf(const UMaterialExpression* Expression, std::initializer_list<const TCHAR*> Kinds)
	{
		// Starting at the most derived class lets a special kind win over its base when both are
		// listed. A class that is not listed falls back to a listed ancestor:
		// TextureSampleParameter2D is taken as TextureSample.
		for (const UClass* Class = Expression->GetClass(); Class; Class = Class->GetSuperClass())
		{
			FString Name = Class->GetName();
			Name.RemoveFromStart(TEXT("MaterialExpression"));
			for (const TCHAR* Kind : Kinds)
			{
				if (Name == Kind) { return Name; }
			}
		}
		return FString();
	}

	bool BoolMember(const UMaterialExpression* Expression, const TCHAR* Name)
	{
		// A member that is missing or is not a bool reads as false.
		const FBoolProperty* Property = CastField<FBoolProperty>(Expression->GetClass()->FindPropertyByName(FName(Name)));
		return Property && Property->GetPropertyValue_InContainer(Expression);
	}

	class FTranslator
	{
	public:
		// The cast lets Run take mutable input pointers from a const material; this class assigns
		// nothing through them. Only a reference is kept, so the material must outlive the
		// translator.
		explicit FTranslator(const UMaterial& InMaterial) : Material(const_cast<UMaterial&>(InMaterial)) {}

		UE::StandIn::FMaterialTranslation Run()
		{
			for (int32 Index = 0; Index < MP_MAX; ++Index)
			{
				const EMaterialProperty Property = (EMaterialProperty)Index;
				FExpressionInput* Input = Material.GetExpressionInputForProperty(Property);
				// A property without an input, or with nothing connected to it, adds no cost and
				// no error.
				if (!Input || !Input->Expression) { continue; }
				// Must be set before TypeOfInput, because Compile and Count read it at every depth
				// of the walk.
				bVertexShader = IsVertexProperty(Property);
				const FValueType Type = TypeOfInput(*Input);
				const int32 Wanted = PropertyComponents(Property);
				// There is no node to name here, hence the null: the property's name prefixes the
				// message. A float2 into MP_BaseColor fails, as 2 is neither 1 nor at least 3; a
				// float4 passes and is cut.
				if (Wanted > 0) { CheckCast(nullptr, Type, FValueType::Float(Wanted), UMaterial::GetPropertyInputName(Property).ToString()); }
			}
			// The bases are added whatever was connected, so an empty material reports 10 pixel
			// and 20 vertex instructions.
			Result.PixelInstructions += PixelBase;
			Result.VertexInstructions += VertexBase;
			// Result is moved out, so a translator is good for one Run.
			return MoveTemp(Result);
		}

	private:
		static constexpr int32 PixelBase = 10;
		static constexpr int32 VertexBase = 20;

		void Error(const UMaterialExpression* Expression, const FString& Message)
		{
			// Expression must not be null. The first caption line names the node, or the object
			// name if there is none. AddUnique merges equal texts, so two nodes with the same
			// caption and the same fault leave one error.
			TArray<FString> Captions;
			Expression->GetCaption(Captions);
			Result.Errors.AddUnique(FString::Printf(TEXT("(Node %s) %s"), Captions.Num() > 0 ? *Captions[0] : *Expression->GetName(), *Message));
		}

		/** The type a value has where an input reads it: the output's type, then the input's own mask. */
		FValueType TypeOfInput(const FExpressionInput& Input)
		{
			if (!Input.Expression) { return FValueType(); }
			FValueType Type = TypeOfOutput(Input.Expression, Input.OutputIndex);
			// The input's mask sets the width outright: MaskR and MaskG on a float4 give a float2.
			// Textures and unknown values keep their type.
			if (Input.Mask && Type.IsFloat()) { Type.Components = CountMask(Input.MaskR, Input.MaskG, Input.MaskB, Input.MaskA); }
			return Type;
		}

		FValueType TypeOfOutput(UMaterialExpression* Expression, int32 OutputIndex)
		{
			// Type is a copy, so narrowing it below leaves the stored type whole for readers of
			// the other outputs.
			FValueType Type = Compile(Expression);
			const TArray<FExpressionOutput>& Outputs = Expression->GetOutputs();
			if (Type.IsFloat() && Outputs.IsValidIndex(OutputIndex) && Outputs[OutputIndex].Mask)
			{
				const FExpressionOutput& Output = Outputs[OutputIndex];
				// The smaller count wins, because an output's mask cannot add components: a float4
				// read through an RGB mask is min(4, 3) = 3, a float2 through the same mask stays
				// 2.
				Type.Components = FMath::Min(Type.Components, CountMask(Output.MaskR, Output.MaskG, Output.MaskB, Output.MaskA));
			}
			return Type;
		}

		/** Compiles the expression once (its checks and its type), and counts it once for each shader it is in. */
		FValueType Compile(UMaterialExpression* Expression)
		{
			const TPair<const UMaterialExpression*, bool> Use(Expression, bVertexShader);
			if (const FValueType* Known = Types.Find(Expression))
			{
				// The checks are done, but the node may so far have been counted for the other
				// shader only.
				if (!Counted.Contains(Use)) { CountAgain(Expression); }
				return *Known;
			}
			if (InProgress.Contains(Expression)) { return FValueType::Of(EValueKind::Unknown); } // a loop: the editor refuses to make one
			// Marked before TypeOf, which can come back to this node through its inputs; without
			// the mark a loop would recurse without end.
			InProgress.Add(Expression);
			CheckRequiredInputs(Expression);
			const FValueType Type = TypeOf(Expression);
			InProgress.Remove(Expression);
			Types.Add(Expression, Type);
			// Counting comes last because the cost depends on the width that TypeOf found.
			Count(Expression, Type);
			return Type;
		}

		void CheckRequiredInputs(UMaterialExpression* Expression)
		{
			// Runs before the types are worked out, so a node's missing inputs are listed ahead of
			// faults deeper in the graph. An input without a name is reported as "Input".
			for (int32 Index = 0; Index < Expression->CountInputs(); ++Index)
			{
				const FExpressionInput* Input = Expression->GetInput(Index);
				if (Input && !Input->Expression && Expression->IsInputConnectionRequired(Index))
				{
					const FName Name = Expression->GetInputName(Index);
					Error(Expression, FString::Printf(TEXT("Missing %s input"), Name.IsNone() ? TEXT("Input") : *Name.ToString()));
				}
			}
		}

		FValueType Input(UMaterialExpression* Expression, const TCHAR* Name)
		{
			// Inputs are found by their reflected name, and an unknown name looks just like an
			// unconnected input. Name must belong to an FExpressionInput member, as nothing beyond
			// its being a struct is tested.
			const FStructProperty* Property = CastField<FStructProperty>(Expression->GetClass()->FindPropertyByName(FName(Name)));
			return Property ? TypeOfInput(*Property->ContainerPtrToValuePtr<FExpressionInput>(Expression)) : FValueType();
		}

		/** An input that must be a number: a connected texture or static bool is an error; missing is a scalar. */
		FValueType NumberInput(UMaterialExpression* Expression, const TCHAR* Name, int32 Default = 1)
		{
			const FValueType Type = Input(Expression, Name);
			// No error is raised here for a missing input, since CheckRequiredInputs has already
			// dealt with the required ones. Default is the width assumed in its place.
			if (Type.Kind == EValueKind::None) { return FValueType::Float(Default); }
			if (Type.IsKnown() && !Type.IsFloat())
			{
				Error(Expression, FString::Printf(TEXT("%s needs a float but is given a %s"), Name, *Type.ToString()));
				// Unknown keeps one wrong connection from causing further errors downstream.
				return FValueType::Of(EValueKind::Unknown);
			}
			return Type;
		}

		/** Two operands of one operation: the same size, or one of them a scalar. */
		FValueType Arithmetic(UMaterialExpression* Expression, const FValueType& A, const FValueType& B)
		{
			if (!A.IsFloat() || !B.IsFloat()) { return FValueType::Of(EValueKind::Unknown); }
			// A float3 with a float gives float3 and two float2 give float2, but a float2 with a
			// float3 is an error. The maximum taken below is therefore the common size or the size
			// of the non-scalar.
			if (A.Components != B.Components && A.Components != 1 && B.Components != 1)
			{
				Error(Expression, FString::Printf(TEXT("Arithmetic between types %s and %s are undefined"), *A.ToString(), *B.ToString()));
				return FValueType::Of(EValueKind::Unknown);
			}
			return FValueType::Float(FMath::Max(A.Components, B.Components));
		}

		/** A value given where a float of Wanted components goes: a scalar spreads, a larger value is cut. */
		void CheckCast(UMaterialExpression* Expression, const FValueType& Given, const FValueType& Wanted, const FString& Where)
		{
			// An empty input or an undecided type passes without a message.
			if (!Given.IsKnown()) { return; }
			FString Problem;
			if (!Given.IsFloat())
			{
				Problem = FString::Printf(TEXT("%s needs a %s but is given a %s"), *Where, *Wanted.ToString(), *Given.ToString());
			}
			else if (Given.Components != 1 && Given.Components < Wanted.Components)
			{
				Problem = FString::Printf(TEXT("Cannot cast from smaller type %s to larger type %s."), *Given.ToString(), *Wanted.ToString());
			}
			if (Problem.IsEmpty()) { return; }
			// A material property's input is named by the property, as the engine names it.
			if (Expression) { Error(Expression, Problem); }
			else { Result.Errors.AddUnique(FString::Printf(TEXT("(%s) %s"), *Where, *Problem)); }
		}

		FValueType TypeOf(UMaterialExpression* Expression)
		{
			// A kind must stand in this list as well as in a branch below. One that is listed
			// without a branch, such as Abs or Floor, reaches the last rule and takes the type of
			// its "Input" member.
			const FString Kind = KindOf(Expression, { TEXT("Constant"), TEXT("Constant2Vector"), TEXT("Constant3Vector"), TEXT("Constant4Vector"), TEXT("ScalarParameter"),
				TEXT("VectorParameter"), TEXT("VertexColor"), TEXT("TextureCoordinate"), TEXT("Time"), TEXT("WorldPosition"), TEXT("TemporalSobol"), TEXT("SceneTexelSize"),
				TEXT("StaticBoolParameter"), TEXT("StaticSwitchParameter"), TEXT("StaticSwitch"), TEXT("TextureObject"), TEXT("TextureObjectParameter"), TEXT("TextureSample"),
				TEXT("Add"), TEXT("Subtract"), TEXT("Multiply"), TEXT("Divide"), TEXT("Min"), TEXT("Max"), TEXT("LinearInterpolate"), TEXT("If"), TEXT("DotProduct"),
				TEXT("CrossProduct"), TEXT("ComponentMask"), TEXT("AppendVector"), TEXT("Fresnel"), TEXT("Panner"), TEXT("Desaturation"), TEXT("Normalize"), TEXT("Power"),
				TEXT("Clamp"), TEXT("OneMinus"), TEXT("SquareRoot"), TEXT("Abs"), TEXT("Saturate"), TEXT("Sine"), TEXT("Cosine"), TEXT("ArcSine"), TEXT("ArcCosine"),
				TEXT("Floor"), TEXT("Ceil"), TEXT("Frac"), TEXT("Logarithm"), TEXT("Logarithm2"), TEXT("Logarithm10"), TEXT("ConstantBiasScale"), TEXT("FunctionInput") });
			if (Kind == TEXT("Constant") || Kind == TEXT("ScalarParameter") || Kind == TEXT("Time")) { return FValueType::Float(1); }
			if (Kind == TEXT("Constant2Vector") || Kind == TEXT("TextureCoordinate") || Kind == TEXT("TemporalSobol") || Kind == TEXT("SceneTexelSize")) { return FValueType::Float(2); }
			if (Kind == TEXT("Constant3Vector") || Kind == TEXT("WorldPosition")) { return FValueType::Float(3); }
			if (Kind == TEXT("Constant4Vector") || Kind == TEXT("VectorParameter") || Kind == TEXT("VertexColor")) { return FValueType::Float(4); }
			if (Kind == TEXT("StaticBoolParameter")) { return FValueType::Of(EValueKind::StaticBool); }
			if (Kind == TEXT("TextureObject") || Kind == TEXT("TextureObjectParameter")) { return FValueType::Of(EValueKind::Texture); }
			if (Kind == TEXT("TextureSample")) { return TextureSample(CastChecked<UMaterialExpressionTextureSample>(Expression)); }
			if (Kind == TEXT("StaticSwitch") || Kind == TEXT("StaticSwitchParameter"))
			{
				// A gives the type when it is connected, otherwise B does; with neither connected
				// the result is None.
				const FValueType A = Input(Expression, TEXT("A"));
				return A.Kind != EValueKind::None ? A : Input(Expression, TEXT("B"));
			}
			if (Kind == TEXT("Add") || Kind == TEXT("Subtract") || Kind == TEXT("Multiply") || Kind == TEXT("Divide") || Kind == TEXT("Min") || Kind == TEXT("Max"))
			{
				return Arithmetic(Expression, NumberInput(Expression, TEXT("A")), NumberInput(Expression, TEXT("B")));
			}
			if (Kind == TEXT("LinearInterpolate"))
			{
				// A and B are matched first and Alpha against their result: two float3 with a
				// scalar Alpha give float3, with a float2 Alpha an error.
				const FValueType Values = Arithmetic(Expression, NumberInput(Expression, TEXT("A")), NumberInput(Expression, TEXT("B")));
				return Values.IsFloat() ? Arithmetic(Expression, Values, NumberInput(Expression, TEXT("Alpha"))) : Values;
			}
			if (Kind == TEXT("If")) { return IfResult(Expression); }
			if (Kind == TEXT("DotProduct"))
			{
				// Called for its checks alone; a dot product is a scalar whatever the operands'
				// size.
				Arithmetic(Expression, NumberInput(Expression, TEXT("A")), NumberInput(Expression, TEXT("B")));
				return FValueType::Float(1);
			}
			if (Kind == TEXT("CrossProduct"))
			{
				// CheckCast rather than Arithmetic, because the target is fixed at 3: a scalar
				// spreads, a float4 is cut and a float2 is an error.
				for (const TCHAR* Name : { TEXT("A"), TEXT("B") }) { CheckCast(Expression, NumberInput(Expression, Name), FValueType::Float(3), Name); }
				return FValueType::Float(3);
			}
			if (Kind == TEXT("ComponentMask")) { return ComponentMask(Expression); }
			if (Kind == TEXT("AppendVector")) { return Append(Expression); }
			if (Kind == TEXT("Fresnel"))
			{
				// The returned types are dropped: the reads matter because they compile and count
				// what feeds these inputs.
				NumberInput(Expression, TEXT("ExponentIn"));
				NumberInput(Expression, TEXT("BaseReflectFractionIn"));
				CheckCast(Expression, NumberInput(Expression, TEXT("Normal"), 3), FValueType::Float(3), TEXT("Normal"));
				return FValueType::Float(1);
			}
			if (Kind == TEXT("Panner"))
			{
				CheckCast(Expression, NumberInput(Expression, TEXT("Coordinate"), 2), FValueType::Float(2), TEXT("Coordinate"));
				NumberInput(Expression, TEXT("Time"));
				NumberInput(Expression, TEXT("Speed"), 2);
				return FValueType::Float(2);
			}
			if (Kind == TEXT("Desaturation"))
			{
				CheckCast(Expression, NumberInput(Expression, TEXT("Input")), FValueType::Float(3), TEXT("Input"));
				NumberInput(Expression, TEXT("Fraction"));
				return FValueType::Float(3);
			}
			if (Kind == TEXT("Normalize")) { return NumberInput(Expression, TEXT("VectorInput"), 3); }
			if (Kind == TEXT("Power")) { return Arithmetic(Expression, NumberInput(Expression, TEXT("Base")), NumberInput(Expression, TEXT("Exponent"))); }
			if (Kind == TEXT("Clamp"))
			{
				// Both limits are checked against Input, but the result keeps Input's own width
				// even when a limit is wider.
				const FValueType Value = NumberInput(Expression, TEXT("Input"));
				Arithmetic(Expression, Value, NumberInput(Expression, TEXT("Min")));
				Arithmetic(Expression, Value, NumberInput(Expression, TEXT("Max")));
				return Value;
			}
			if (Kind == TEXT("Logarithm") || Kind == TEXT("Logarithm2") || Kind == TEXT("Logarithm10")) { return NumberInput(Expression, TEXT("X")); }
			if (Kind == TEXT("FunctionInput")) { return FunctionInput(Expression); }
			if (!Kind.IsEmpty()) { return NumberInput(Expression, TEXT("Input")); } // one input, its type kept
			return FValueType::Of(EValueKind::Unknown);
		}

		FValueType TextureSample(UMaterialExpressionTextureSample* Sample)
		{
			const FValueType Object = TypeOfInput(Sample->TextureObject);
			// A connected texture object takes the place of the Texture member, which is looked at
			// only when nothing is connected. An Unknown object passes both tests.
			if (Object.IsKnown() && Object.Kind != EValueKind::Texture)
			{
				Error(Sample, FString::Printf(TEXT("Tex needs a texture but is given a %s"), *Object.ToString()));
			}
			else if (Object.Kind == EValueKind::None && !Sample->Texture)
			{
				Error(Sample, TEXT("Missing input texture"));
			}
			const FValueType Coordinates = TypeOfInput(Sample->Coordinates);
			if (Coordinates.Kind != EValueKind::None) { CheckCast(Sample, Coordinates, FValueType::Float(2), TEXT("UVs")); }
			// The sample is typed as four components even after an error; the output masks narrow
			// it later in TypeOfOutput.
			return FValueType::Float(4);
		}

		FValueType IfResult(UMaterialExpression* Expression)
		{
			for (const TCHAR* Name : { TEXT("A"), TEXT("B") })
			{
				const FValueType Operand = NumberInput(Expression, Name);
				if (Operand.IsFloat() && Operand.Components != 1) { Error(Expression, FString::Printf(TEXT("If input %s must be of type float."), Name)); }
			}
			// This local hides the member of the same name; Error still writes to the member.
			FValueType Result = NumberInput(Expression, TEXT("AGreaterThanB"));
			for (const TCHAR* Name : { TEXT("AEqualsB"), TEXT("ALessThanB") })
			{
				// A plain read first tells whether the branch is connected. NumberInput then reads
				// it again, which finds the stored type and counts nothing twice.
				const FValueType Branch = Input(Expression, Name);
				if (Branch.Kind != EValueKind::None && Result.IsFloat()) { Result = Arithmetic(Expression, Result, NumberInput(Expression, Name)); }
			}
			return Result;
		}

		FValueType ComponentMask(UMaterialExpression* Expression)
		{
			const FValueType Value = NumberInput(Expression, TEXT("Input"));
			const bool Channels[] = { BoolMember(Expression, TEXT("R")), BoolMember(Expression, TEXT("G")), BoolMember(Expression, TEXT("B")), BoolMember(Expression, TEXT("A")) };
			FString Mask;
			int32 Highest = 0;
			for (int32 Channel = 0; Channel < 4; ++Channel)
			{
				if (!Channels[Channel]) { continue; }
				Mask.AppendChar(TEXT("RGBA")[Channel]);
				// One more than the index of the last chosen channel, thus the width the input
				// needs. Choosing B alone needs 3 components but yields a float of 1.
				Highest = Channel + 1;
			}
			if (Mask.IsEmpty())
			{
				Error(Expression, TEXT("Component mask selects no component"));
				return FValueType::Of(EValueKind::Unknown);
			}
			if (Value.IsFloat() && Value.Components < Highest)
			{
				Error(Expression, FString::Printf(TEXT("Not enough components in %s for component mask %s"), *Value.ToString(), *Mask));
			}
			return FValueType::Float(Mask.Len());
		}

		FValueType Append(UMaterialExpression* Expression)
		{
			const FValueType A = NumberInput(Expression, TEXT("A"));
			const FValueType B = NumberInput(Expression, TEXT("B"));
			if (!A.IsFloat() || !B.IsFloat()) { return FValueType::Of(EValueKind::Unknown); }
			// A float3 with a scalar makes 4 and passes; a float3 with a float2 makes 5 and does
			// not.
			if (A.Components + B.Components > 4)
			{
				Error(Expression, FString::Printf(TEXT("Cannot append %s and %s: more than 4 components"), *A.ToString(), *B.ToString()));
				return FValueType::Of(EValueKind::Unknown);
			}
			return FValueType::Float(A.Components + B.Components);
		}

		static FValueType FunctionInput(const UMaterialExpression* Expression)
		{
			// The cast is not tested for null, so callers must have matched the kind first, as
			// TypeOf does.
			switch (Cast<UMaterialExpressionFunctionInput>(Expression)->InputType)
			{
			case FunctionInput_Scalar: return FValueType::Float(1);
			case FunctionInput_Vector2: return FValueType::Float(2);
			case FunctionInput_Vector3: return FValueType::Float(3);
			case FunctionInput_Vector4: return FValueType::Float(4);
			case FunctionInput_Texture2D: case FunctionInput_TextureCube: case FunctionInput_Texture2DArray: case FunctionInput_VolumeTexture:
			case FunctionInput_TextureExternal: return FValueType::Of(EValueKind::Texture);
			case FunctionInput_StaticBool: return FValueType::Of(EValueKind::StaticBool);
			default: return FValueType::Of(EValueKind::Unknown);
			}
		}

		/** Instructions of one compiled expression, by kind and size; texture reads count as samples. */
		void Count(UMaterialExpression* Expression, const FValueType& Type)
		{
			// Marked first, so that CountAgain stops when a loop leads back here.
			Counted.Add(TPair<const UMaterialExpression*, bool>(Expression, bVertexShader));
			// Kinds left out cost nothing, such as constants and parameters. The two texture
			// object kinds are listed although they are free, so that one deriving from a texture
			// sample is not counted as a sample.
			const FString Kind = KindOf(Expression, { TEXT("TextureSample"), TEXT("TextureObject"), TEXT("TextureObjectParameter"), TEXT("LinearInterpolate"), TEXT("Clamp"),
				TEXT("Power"), TEXT("Normalize"), TEXT("Fresnel"), TEXT("Panner"), TEXT("Desaturation"), TEXT("If"), TEXT("ArcSine"), TEXT("ArcCosine"), TEXT("Sine"),
				TEXT("Cosine"), TEXT("CrossProduct"), TEXT("Logarithm"), TEXT("Logarithm2"), TEXT("Logarithm10"), TEXT("Add"), TEXT("Subtract"), TEXT("Multiply"),
				TEXT("Divide"), TEXT("Min"), TEXT("Max"), TEXT("OneMinus"), TEXT("Abs"), TEXT("Floor"), TEXT("Ceil"), TEXT("Frac"), TEXT("Saturate"), TEXT("SquareRoot"),
				TEXT("DotProduct"), TEXT("ConstantBiasScale") });
			// The base cost grows by one for each component after the first: LinearInterpolate on
			// float3 costs 2 + 2 = 4, Multiply on float4 costs 1 + 3 = 4. TextureSample and
			// DotProduct stay at 1, and an unknown type adds nothing.
			int32 Cost = 0;
			if (Kind == TEXT("TextureSample"))
			{
				Cost = 1;
				// One set for both shaders, so a sample that feeds both base color and world
				// position offset is one sampler, one pixel sample and one vertex sample.
				Samplers.Add(Expression);
				(bVertexShader ? VertexSamples : PixelSamples).Add(Expression);
				Result.Samplers = Samplers.Num();
				Result.PixelTextureSamples = PixelSamples.Num();
				Result.VertexTextureSamples = VertexSamples.Num();
			}
			else if (Kind == TEXT("Fresnel")) { Cost = 6; }
			else if (Kind == TEXT("ArcSine") || Kind == TEXT("ArcCosine") || Kind == TEXT("Panner") || Kind == TEXT("If")) { Cost = 4; }
			else if (Kind == TEXT("Power") || Kind == TEXT("Normalize") || Kind == TEXT("Desaturation")) { Cost = 3; }
			else if (Kind == TEXT("LinearInterpolate") || Kind == TEXT("Clamp") || Kind == TEXT("Sine") || Kind == TEXT("Cosine") || Kind == TEXT("CrossProduct") || Kind.StartsWith(TEXT("Logarithm"))) { Cost = 2; }
			else if (!Kind.IsEmpty() && !Kind.StartsWith(TEXT("TextureObject"))) { Cost = 1; }
			// Wider values take an instruction per component beyond the first for the per-component operations.
			if (Cost > 0 && Type.IsFloat() && Kind != TEXT("TextureSample") && Kind != TEXT("DotProduct")) { Cost += Type.Components - 1; }
			(bVertexShader ? Result.VertexInstructions : Result.PixelInstructions) += Cost;
		}

		/** An expression compiled for one shader and read again from the other is counted there too. */
		void CountAgain(UMaterialExpression* Expression)
		{
			Count(Expression, Types.FindChecked(Expression));
			for (FExpressionInput* Input : Expression->GetInputs())
			{
				// Compile finds the types already known and comes back to CountAgain for inputs
				// not yet counted in this shader, so the cost spreads up the whole chain.
				if (Input && Input->Expression) { Compile(Input->Expression); }
			}
		}

		UMaterial& Material;
		UE::StandIn::FMaterialTranslation Result;
		// The shader being walked for; Run sets it and everything below reads it.
		bool bVertexShader = false;
		// Finished types, shared by both shaders since a type does not depend on the shader.
		TMap<const UMaterialExpression*, FValueType> Types;
		TSet<const UMaterialExpression*> InProgress;
		// The bool is bVertexShader at the time of counting, so a node can appear twice, once per
		// shader.
		TSet<TPair<const UMaterialExpression*, bool>> Counted;
		TSet<const UMaterialExpression*> Samplers;
		TSet<const UMaterialExpression*> PixelSamples;
		TSet<const UMaterialExpression*> VertexSamples;
	};
}

UE::StandIn::FMaterialTranslation UE::StandIn::TranslateMaterial(const UMaterial& Material)
{
	return FTranslator(Material).Run();
}
