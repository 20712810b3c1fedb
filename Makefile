.PHONY: run test bench

# Install what is missing, build and launch Nemora.
run:
	@bash scripts/run.sh

# Install what is missing, build with sanitizers and run every test.
test:
	@bash scripts/test.sh

# Build optimised and run the benchmarks beside git's own timings.
bench:
	@bash scripts/bench.sh
