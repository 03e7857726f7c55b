# Beast and Asio are header-only. A cross build cannot use the host's Boost CMake package, and
# adding /usr/include would pull the host's C library headers into a Windows build, so there the
# Boost headers come in through a folder that holds nothing but a link to them.
add_library(boost_headers INTERFACE)
if(CMAKE_CROSSCOMPILING)
  set(boost_link_dir "${CMAKE_BINARY_DIR}/boost-include")
  file(MAKE_DIRECTORY "${boost_link_dir}")
  file(CREATE_LINK /usr/include/boost "${boost_link_dir}/boost" SYMBOLIC)
  target_include_directories(boost_headers SYSTEM INTERFACE "${boost_link_dir}")
else()
  find_package(Boost 1.74 REQUIRED)
  target_link_libraries(boost_headers INTERFACE Boost::headers)
endif()
target_compile_definitions(boost_headers INTERFACE BOOST_ASIO_NO_DEPRECATED)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # Boost 1.74 looks for coroutines only in libc++'s <experimental/coroutine> under clang;
  # clang 14 with libstdc++ has the standard <coroutine>.
  target_compile_definitions(boost_headers INTERFACE BOOST_ASIO_HAS_CO_AWAIT=1 BOOST_ASIO_HAS_STD_COROUTINE=1)
endif()
