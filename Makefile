# The two commands of the README:
#   make run    builds the bridge and starts it on http://localhost:19000
#   make test   installs what the tests need, builds everything and runs every test
BUILD_DIR ?= build/release

.PHONY: run test build

run: build
	./$(BUILD_DIR)/print-bridge/print-bridge

build:
	scripts/install-deps.sh build
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DBRIDGE_BUILD_TESTS=OFF
	cmake --build $(BUILD_DIR) -j2 --target print-bridge

test:
	scripts/test.sh
