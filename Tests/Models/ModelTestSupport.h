// Shared helpers of the model registry tests: exact text comparison and a capture of the agent's log lines.
#pragma once

#include "Agent/OrvaneAIAgent.h"
#include "StandIn/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ModelTest
{
	/** FString's == ignores case; the registry's texts are compared byte for byte through this. */
	inline std::string Utf8(const FString& Text) { return TCHAR_TO_UTF8(*Text); }
	inline FString Str(const std::string& Text) { return FString(UTF8_TO_TCHAR(Text.c_str())); }

	inline const TCHAR* AgentCategory() { return TEXT("LogOrvaneAIAgent"); }

	/** Texts of the agent's lines at one verbosity, in the order they were logged. */
	inline std::vector<std::string> AgentLines(const UE::StandIn::FLogCapture& Capture, ELogVerbosity::Type Verbosity)
	{
		std::vector<std::string> Lines;
		for (const UE::StandIn::FCapturedLogLine& Line : Capture.GetLines())
		{
			if (Line.Category == FName(AgentCategory()) && Line.Verbosity == Verbosity)
			{
				Lines.push_back(Utf8(Line.Text));
			}
		}
		return Lines;
	}

	inline std::string UnknownModelWarning(const std::string& ModelId)
	{
		return "Unknown model '" + ModelId + "', assuming 200K context window";
	}

	/** Captures the agent's lines with its Verbose lines switched on, as a developer would to trace shaping. */
	class FAgentLogTest : public testing::Test
	{
	protected:
		void SetUp() override { LogOrvaneAIAgent.SetVerbosity(ELogVerbosity::Verbose); }
		void TearDown() override { LogOrvaneAIAgent.ResetToDefault(); }

		std::vector<std::string> Warnings() const { return AgentLines(Capture, ELogVerbosity::Warning); }
		std::vector<std::string> VerboseLines() const { return AgentLines(Capture, ELogVerbosity::Verbose); }

		UE::StandIn::FLogCapture Capture;
	};
}
