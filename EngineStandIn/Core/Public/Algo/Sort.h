#pragma once
#include "Containers/Array.h"
#include <algorithm>
namespace Algo
{
	template <typename RangeType> void Sort(RangeType& Range) { std::sort(Range.begin(), Range.end()); }
	template <typename RangeType, typename PredicateType> void Sort(RangeType& Range, PredicateType Pred) { std::sort(Range.begin(), Range.end(), Pred); }
	template <typename RangeType, typename ProjectionType> void SortBy(RangeType& Range, ProjectionType Proj) { std::sort(Range.begin(), Range.end(), [&Proj](const auto& A, const auto& B) { return Proj(A) < Proj(B); }); }
	template <typename RangeType, typename ProjectionType, typename PredicateType> void SortBy(RangeType& Range, ProjectionType Proj, PredicateType Pred) { std::sort(Range.begin(), Range.end(), [&](const auto& A, const auto& B) { return Pred(Proj(A), Proj(B)); }); }
	template <typename RangeType> void StableSort(RangeType& Range) { std::stable_sort(Range.begin(), Range.end()); }
	template <typename RangeType, typename PredicateType> void StableSort(RangeType& Range, PredicateType Pred) { std::stable_sort(Range.begin(), Range.end(), Pred); }
	template <typename RangeType> void Reverse(RangeType& Range) { std::reverse(Range.begin(), Range.end()); }
	template <typename RangeType, typename PredicateType> bool AnyOf(const RangeType& Range, PredicateType Pred) { return std::any_of(Range.begin(), Range.end(), Pred); }
	template <typename RangeType, typename PredicateType> bool AllOf(const RangeType& Range, PredicateType Pred) { return std::all_of(Range.begin(), Range.end(), Pred); }
	template <typename RangeType, typename PredicateType> bool NoneOf(const RangeType& Range, PredicateType Pred) { return std::none_of(Range.begin(), Range.end(), Pred); }
	template <typename RangeType, typename PredicateType> int32 CountIf(const RangeType& Range, PredicateType Pred) { return (int32)std::count_if(Range.begin(), Range.end(), Pred); }
	template <typename RangeType, typename ValueType> auto Find(RangeType& Range, const ValueType& Value) { for (auto& E : Range) { if (E == Value) { return &E; } } return (decltype(&*Range.begin()))nullptr; }
	template <typename RangeType, typename PredicateType> auto FindByPredicate(RangeType& Range, PredicateType Pred) { for (auto& E : Range) { if (Pred(E)) { return &E; } } return (decltype(&*Range.begin()))nullptr; }
	template <typename InT, typename OutT, typename ProjectionType> void Transform(const InT& In, OutT& Out, ProjectionType Proj) { for (const auto& E : In) { Out.Add(Proj(E)); } }
	template <typename RangeType, typename T> T Accumulate(const RangeType& Range, T Init) { for (const auto& E : Range) { Init = Init + E; } return Init; }
	template <typename RangeType, typename ValueType> int32 LowerBound(const RangeType& Range, const ValueType& Value) { return (int32)(std::lower_bound(Range.begin(), Range.end(), Value) - Range.begin()); }
}
