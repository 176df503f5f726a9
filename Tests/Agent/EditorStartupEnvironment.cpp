// The editor reads its reflection catalogue before any plugin module starts; these tests start the module
// themselves, so the object system comes first here too (telemetry and settings reach the settings object).
#include "CoreMinimal.h"
#include "StandIn/ObjectSystem.h"

#include <gtest/gtest.h>

namespace
{
	class FEditorStartupEnvironment : public ::testing::Environment
	{
	public:
		void SetUp() override { UE::StandIn::InitializeObjectSystem(); }
	};

	[[maybe_unused]] ::testing::Environment* const GEditorStartup = ::testing::AddGlobalTestEnvironment(new FEditorStartupEnvironment);
}
