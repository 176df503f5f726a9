#include "Modules/ModuleManager.h"
#include "StandIn/StandardMacros.h"

namespace
{
	/** Makes the engine's standard macro libraries when the editor's graph modules start. */
	class FBlueprintGraphModule : public IModuleInterface
	{
	public:
		void StartupModule() override { UE::StandIn::EnsureStandardMacroLibraries(); }
	};
}

IMPLEMENT_MODULE(FBlueprintGraphModule, BlueprintGraph)
