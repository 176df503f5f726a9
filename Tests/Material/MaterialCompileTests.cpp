// The material compile checks the graph as the engine's translator does: a table of small graphs, each with the
// error it must give (or none), built from what feeds one material property.
#include "MaterialTestSupport.h"

#include "Engine/Texture2D.h"
#include "MaterialEditingLibrary.h"
#include "Materials/MaterialExpressionTextureSample.h"
#include "UObject/Package.h"
#include "UObject/UnrealType.h"

using namespace UE::StandIn::Test;

namespace
{
	class FMaterialCompileTest : public FMaterialTest
	{
	protected:
		UMaterialExpression* Wire(UMaterialExpression* From, UMaterialExpression* To, const TCHAR* Input)
		{
			EXPECT_TRUE(UMaterialEditingLibrary::ConnectMaterialExpressions(From, TEXT(""), To, Input)) << Utf8(To->GetName()) << "." << Utf8(Input);
			return To;
		}

		void SetBool(UMaterialExpression* Expression, const TCHAR* Member)
		{
			CastField<FBoolProperty>(Expression->GetClass()->FindPropertyByName(FName(Member)))->SetPropertyValue_InContainer(Expression, true);
		}

		UTexture2D* Texture()
		{
			if (!SharedTexture) { SharedTexture = NewObject<UTexture2D>(CreatePackage(TEXT("/Game/Tests/T_Compile")), FName(TEXT("T_Compile")), RF_Public | RF_Standalone); }
			return SharedTexture;
		}

		UTexture2D* SharedTexture = nullptr;
	};

	struct FRow
	{
		const char* Name;
		EMaterialProperty Property;
		/** Builds the graph in the material; returns what feeds the property. */
		UMaterialExpression* (*Build)(FMaterialCompileTest& Test, UMaterial* Material);
		/** The error the compile gives; empty when it compiles. */
		const char* Error;
	};
}

// The cases are functions of the fixture so they can add and wire expressions.
class FMaterialCompileCases : public FMaterialCompileTest
{
public:
	static UMaterialExpression* Scalar(FMaterialCompileTest& T, UMaterial* M) { return static_cast<FMaterialCompileCases&>(T).Add(M, TEXT("Constant")); }
	static UMaterialExpression* Float2(FMaterialCompileTest& T, UMaterial* M) { return static_cast<FMaterialCompileCases&>(T).Add(M, TEXT("Constant2Vector")); }
	static UMaterialExpression* Float3(FMaterialCompileTest& T, UMaterial* M) { return static_cast<FMaterialCompileCases&>(T).Add(M, TEXT("Constant3Vector")); }
	static UMaterialExpression* Float4(FMaterialCompileTest& T, UMaterial* M) { return static_cast<FMaterialCompileCases&>(T).Add(M, TEXT("Constant4Vector")); }
	static UMaterialExpression* SampleWithoutTexture(FMaterialCompileTest& T, UMaterial* M) { return static_cast<FMaterialCompileCases&>(T).Add(M, TEXT("TextureSample")); }
	static UMaterialExpression* SampleWithTexture(FMaterialCompileTest& T, UMaterial* M)
	{
		auto& C = static_cast<FMaterialCompileCases&>(T);
		auto* Sample = Cast<UMaterialExpressionTextureSample>(C.Add(M, TEXT("TextureSample")));
		Sample->Texture = C.Texture();
		return Sample;
	}
	static UMaterialExpression* SampleOfATextureObject(FMaterialCompileTest& T, UMaterial* M)
	{
		auto& C = static_cast<FMaterialCompileCases&>(T);
		return C.Wire(C.Add(M, TEXT("TextureObject")), C.Add(M, TEXT("TextureSample")), TEXT("Tex"));
	}
	static UMaterialExpression* TextureObject(FMaterialCompileTest& T, UMaterial* M) { return static_cast<FMaterialCompileCases&>(T).Add(M, TEXT("TextureObject")); }
	/** A two-input expression of the kind fed by A and B. */
	static UMaterialExpression* Binary(FMaterialCompileTest& T, UMaterial* M, const TCHAR* Kind, UMaterialExpression* A, UMaterialExpression* B)
	{
		auto& C = static_cast<FMaterialCompileCases&>(T);
		UMaterialExpression* Node = C.Add(M, Kind);
		C.Wire(A, Node, TEXT("A"));
		return C.Wire(B, Node, TEXT("B"));
	}
	static UMaterialExpression* AddFloat2AndFloat3(FMaterialCompileTest& T, UMaterial* M) { return Binary(T, M, TEXT("Add"), Float2(T, M), Float3(T, M)); }
	static UMaterialExpression* MultiplyFloat3ByScalar(FMaterialCompileTest& T, UMaterial* M) { return Binary(T, M, TEXT("Multiply"), Float3(T, M), Scalar(T, M)); }
	static UMaterialExpression* LerpWithAWideAlpha(FMaterialCompileTest& T, UMaterial* M)
	{
		auto& C = static_cast<FMaterialCompileCases&>(T);
		return C.Wire(Float2(T, M), Binary(T, M, TEXT("LinearInterpolate"), Float3(T, M), Float3(T, M)), TEXT("Alpha"));
	}
	static UMaterialExpression* AbsOfNothing(FMaterialCompileTest& T, UMaterial* M) { return static_cast<FMaterialCompileCases&>(T).Add(M, TEXT("Abs")); }
	static UMaterialExpression* MaskBeyondTheValue(FMaterialCompileTest& T, UMaterial* M)
	{
		auto& C = static_cast<FMaterialCompileCases&>(T);
		UMaterialExpression* Mask = C.Add(M, TEXT("ComponentMask"));
		C.SetBool(Mask, TEXT("R"));
		C.SetBool(Mask, TEXT("B"));
		return C.Wire(Float2(T, M), Mask, TEXT(""));
	}
	static UMaterialExpression* AppendPastFour(FMaterialCompileTest& T, UMaterial* M) { return Binary(T, M, TEXT("AppendVector"), Float3(T, M), Float2(T, M)); }
	static UMaterialExpression* AppendToThree(FMaterialCompileTest& T, UMaterial* M) { return Binary(T, M, TEXT("AppendVector"), Float2(T, M), Scalar(T, M)); }
	static UMaterialExpression* TextureIntoArithmetic(FMaterialCompileTest& T, UMaterial* M)
	{
		auto& C = static_cast<FMaterialCompileCases&>(T);
		return C.Wire(TextureObject(T, M), C.Add(M, TEXT("Multiply")), TEXT("A"));
	}
};

TEST_F(FMaterialCompileCases, EachGraphCompilesAsTheTranslatorChecksIt)
{
	const FRow Rows[] = {
		{ "scalar spreads into a colour", MP_BaseColor, &Scalar, "" },
		{ "float3 colour", MP_BaseColor, &Float3, "" },
		{ "float4 is cut to a colour", MP_BaseColor, &Float4, "" },
		{ "float2 into a colour", MP_BaseColor, &Float2, "(BaseColor) Cannot cast from smaller type float2 to larger type float3." },
		{ "float3 into roughness is cut", MP_Roughness, &Float3, "" },
		{ "sample of a texture", MP_BaseColor, &SampleWithTexture, "" },
		{ "sample of a texture object", MP_BaseColor, &SampleOfATextureObject, "" },
		{ "sample without a texture", MP_BaseColor, &SampleWithoutTexture, "(Node TextureSample) Missing input texture" },
		{ "texture object as a colour", MP_BaseColor, &TextureObject, "(BaseColor) BaseColor needs a float3 but is given a texture" },
		{ "add of float2 and float3", MP_BaseColor, &AddFloat2AndFloat3, "(Node Add) Arithmetic between types float2 and float3 are undefined" },
		{ "float3 times a scalar", MP_EmissiveColor, &MultiplyFloat3ByScalar, "" },
		{ "lerp with a float2 alpha", MP_BaseColor, &LerpWithAWideAlpha, "(Node Lerp) Arithmetic between types float3 and float2 are undefined" },
		{ "abs of nothing", MP_Roughness, &AbsOfNothing, "(Node Abs) Missing Input input" },
		{ "mask past the value", MP_Roughness, &MaskBeyondTheValue, "(Node ComponentMask) Not enough components in float2 for component mask RB" },
		{ "append past four", MP_BaseColor, &AppendPastFour, "(Node AppendVector) Cannot append float3 and float2: more than 4 components" },
		{ "append to three", MP_BaseColor, &AppendToThree, "" },
		{ "texture into a multiply", MP_Roughness, &TextureIntoArithmetic, "(Node Multiply) A needs a float but is given a texture" },
	};
	int32 Index = 0;
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		UMaterial* Material = MakeMaterial(*FString::Printf(TEXT("M_Case%d"), Index++));
		UMaterialExpression* Feed = Row.Build(*this, Material);
		ASSERT_TRUE(UMaterialEditingLibrary::ConnectMaterialProperty(Feed, TEXT(""), Row.Property));
		// A broken graph that no property reads is not compiled and gives no error.
		AddFloat2AndFloat3(*this, Material);
		const TArray<FString> Errors = UMaterialEditingLibrary::RecompileMaterial(Material);
		if (*Row.Error)
		{
			ASSERT_EQ(Errors.Num(), 1) << (Errors.Num() > 0 ? Utf8(FString::Join(Errors, TEXT("\n"))) : std::string());
			EXPECT_EQ(Utf8(Errors[0]), Row.Error);
		}
		else
		{
			EXPECT_TRUE(Errors.IsEmpty()) << Utf8(FString::Join(Errors, TEXT("\n")));
		}
		EXPECT_EQ(Material->GetMaterialResource(GMaxRHIShaderPlatform)->GetCompileErrors(), Errors);
	}
}
