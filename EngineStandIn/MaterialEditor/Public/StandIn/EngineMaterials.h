// Stand-in seam (not engine API): the engine's own material assets that tools look up by path.
//
// /Engine/EngineMaterials/DefaultMaterial (a surface material: a Constant3Vector into BaseColor, a Roughness scalar
// parameter into Roughness) and /Engine/Functions/Engine_MaterialFunctions01/Shading/PowerToRoughness (a function:
// input Power, output Roughness, computed through a few math nodes) are made in memory when the Material Editor
// module starts and again whenever they are gone (tests reset objects between cases).
#pragma once

#include "CoreMinimal.h"

class UMaterial;
class UMaterialFunction;

namespace UE::StandIn
{
	MATERIALEDITOR_API UMaterial* EnsureDefaultMaterial();
	MATERIALEDITOR_API UMaterialFunction* EnsurePowerToRoughness();
}
