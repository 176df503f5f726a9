// The plugin module and the editor in a temporary project, made once for a benchmark run, for the benchmarks that
// call the tool handlers in-process the way their routes do.
#pragma once

#include "CoreMinimal.h"
#include "Module/OrvaneAIModule.h"
#include "StandIn/EditorSeams.h"
#include "StandIn/ObjectSystem.h"
#include "StandIn/Project.h"

#include <stdlib.h>

#include <memory>

namespace BenchEditor
{
	struct FEditor
	{
		FEditor()
		{
			UE::StandIn::InitializeObjectSystem();
			UE::StandIn::CreateEditorEngine();
			char ProjectTemplate[] = "/tmp/orvane-bench-XXXXXX";
			const FString Root = UTF8_TO_TCHAR(::mkdtemp(ProjectTemplate));
			UE::StandIn::SetProjectFile(Root / TEXT("Bench.uproject"));
			Module = std::make_unique<FOrvaneAIModule>();
		}

		std::unique_ptr<FOrvaneAIModule> Module;
	};

	/** The one editor of the run. */
	inline FEditor& Editor()
	{
		static FEditor Instance;
		return Instance;
	}
}
