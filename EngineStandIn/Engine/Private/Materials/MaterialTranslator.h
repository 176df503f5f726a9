// The stand-in's material translator: what the engine's translator checks and counts when it turns a material's
// graph into shader code, for the expressions the stand-in has. It starts at the material's property inputs and
// visits only what feeds them (an expression no property reads is not compiled), and for each value it works out
// the type: a float of 1 to 4 components (masks of outputs and inputs applied), a texture, a static bool, or
// unknown (material function calls, material attributes: not checked).
//
// Errors (stand-in wording, each "(Node <caption>) ..." as the engine prefixes them):
//   "Missing <input> input"                                        (a required input with nothing connected)
//   "Missing input texture"                                        (a texture sample with neither texture nor texture object)
//   "Arithmetic between types floatN and floatM are undefined"     (operands of different sizes, neither a scalar)
//   "Cannot cast from smaller type floatN to larger type floatM."  (a value too small for where it goes, not a scalar)
//   "<input> needs a <type> but is given a <type>"                 (a texture where a number goes, or the reverse)
//   "Not enough components in <type> for component mask <mask>"   and "Cannot append <type> and <type>: more than 4 components"
// Statistics, counted over what is compiled: each texture sample read is one sampler and one texture sample (in
// the vertex shader when it feeds World Position Offset or Displacement, else in the pixel shader); instructions
// are a base per shader (pixel 10, vertex 20) plus each compiled expression's cost by kind and size.
#pragma once

#include "CoreMinimal.h"

class UMaterial;

namespace UE::StandIn
{
	struct FMaterialTranslation
	{
		TArray<FString> Errors;
		int32 PixelInstructions = 0;
		int32 VertexInstructions = 0;
		int32 Samplers = 0;
		int32 PixelTextureSamples = 0;
		int32 VertexTextureSamples = 0;
	};

	FMaterialTranslation TranslateMaterial(const UMaterial& Material);
}
