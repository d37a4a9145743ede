# The plug-in's arithmetic rounds at fixed points: matrix entries and keys are single precision,
# everything else double. Every target of the project is built so that the compiler keeps those
# roundings where the code writes them (docs/architecture.md, "Rounding as written"):
#
# - -ffp-contract=off: no fused multiply-adds, which would drop the rounding of a product.
# - -fno-tree-slp-vectorize (GCC): GCC 12's basic-block vectorizer can drop a
#   (double)(float)x round trip when it packs the conversions into one vector.
#
# QM_EXACT_ROUNDING_FLAGS holds the flags, for checks that compile with them on their own.
include_guard(GLOBAL)
include(CheckCXXCompilerFlag)

set(QM_EXACT_ROUNDING_FLAGS "")
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    list(APPEND QM_EXACT_ROUNDING_FLAGS -ffp-contract=off)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    check_cxx_compiler_flag(-fno-tree-slp-vectorize QM_HAVE_NO_SLP_VECTORIZE)
    if(QM_HAVE_NO_SLP_VECTORIZE)
        list(APPEND QM_EXACT_ROUNDING_FLAGS -fno-tree-slp-vectorize)
    endif()
endif()
add_compile_options(${QM_EXACT_ROUNDING_FLAGS})
