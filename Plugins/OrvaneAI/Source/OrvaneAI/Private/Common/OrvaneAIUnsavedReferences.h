// The new assets of the project that a package refers to and that were never saved. A package saved before them
// would name packages that have no file, and lose those references when it loads again; the editor's save asks the
// user to save them too, and a headless save, with no one to ask, saves them first.
#pragma once

#include "CoreMinimal.h"

class UPackage;

namespace OrvaneAIUnsavedReferences
{
	/**
	 * The never-saved project packages that Package refers to (its objects' references and classes), directly or
	 * through one another, each listed after those it refers to in turn: the order to save them in. Package itself
	 * is not listed. Nothing is searched while no package of the project waits for its first save. Game thread only.
	 */
	TArray<UPackage*> InSaveOrder(UPackage* Package);
}
